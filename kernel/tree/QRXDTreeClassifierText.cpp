// The text tree form of a classifier: the printed tree file, its reader,
// the rules and the distribution dump.
#include <cctype>
#include <istream>
#include <ostream>
#include <string>

#include "IString.h"
#include "QRXDTreeClassifier.h"
#include "QRXDTreeDOM.h"
#include "QRXDTreeFeature.h"
#include "QRXDTreeGlobal.h"
#include "QRXDTreeTextIO.h"
#include "QRXMsg.h"
#include "QRXTreeTexts.h"

namespace {

// The mask has a fixed length, so it does not show how long the hidden value is.
const char* const cvMask = "XXXXXXXX";

std::string lower(const char* text) {
  std::string s(text != nullptr ? text : "");
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII letters.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// An option name that carries a secret: its value is never printed.
bool isSecretName(const std::string& name) {
  // The name must already be in lower case. The long forms match anywhere in it, the short ones
  // only as a whole, so -print is not taken for -p.
  return name.find("pass") != std::string::npos || name.find("pwd") != std::string::npos ||
         name == "-p" || name == "/p" || name == "-pw" || name == "/pw";
}

}  // namespace

// Writes four lines: command line, program version, file version and a blank one. readTree steps
// through them by position, so a line added or removed here must be matched there.
void QRXDTreeClassifier::printHeader(int argc, const char* const* argv, std::ostream& out) const {
  out << "Command Line: ";
  bool maskNext = false;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i] != nullptr ? argv[i] : "";
    const std::string name = lower(arg.c_str());
    const size_t equals = name.find('=');
    if (maskNext) {
      out << cvMask << ' ';
      maskNext = false;
    } else if (equals != std::string::npos && isSecretName(name.substr(0, equals))) {
      // The position found in the lowered copy also fits the original, as lowering keeps the
      // length: -Password=abc is printed as -Password= followed by the mask.
      out << arg.substr(0, equals + 1) << cvMask << ' ';
    } else {
      out << arg << ' ';
      // An option such as -p without an equals sign has its value in the next argument, so the
      // mask is carried over to that one.
      maskNext = equals == std::string::npos && isSecretName(name);
    }
  }
  out << std::endl;
  out << "Program Version: March 1, 1998" << std::endl;
  // readTree skips the three words and accepts the file only if the number equals 2.0.
  out << "Output File Version: 2.0" << std::endl;
  out << std::endl;
}

void QRXDTreeClassifier::printClassificationTree(int argc, const char* const* argv,
                                                 const char* title, std::ostream& out) const {
  out << std::endl << (title != nullptr ? title : "") << std::endl;
  printHeader(argc, argv, out);
  const int32_t n = mvFeatures != nullptr ? mvFeatures->actSize() : 0;
  out << "mode " << static_cast<int32_t>(mvGlobal->useMode) << std::endl;
  // The reader takes the mode line and this one as three pairs of word and number, so the order
  // matters while the words themselves are not checked.
  out << "classes " << mvClassCount << " features " << n << std::endl;
  for (int32_t i = 0; i < n; ++i) {
    const QRXDTreeFeature* f = (*mvFeatures)[i];
    // The name has a line of its own, so it may contain blanks; the kind opens the next line
    // because it decides how the rest of that line is read.
    out << f->name() << std::endl << static_cast<int32_t>(f->type()) << ' ';
    if (f->isCategorical()) {
      const QRXDTreeHashTable* dictionary = static_cast<const QRXDTreeCategFtr*>(f)->dictionary();
      out << dictionary->size() << std::endl;
      // One text per line in index order, after their count, which tells the reader where the list
      // ends.
      for (int32_t k = 0; k < dictionary->size(); ++k) out << dictionary->lookup(k) << std::endl;
    } else {
      // Maximum comes before minimum, and readTree relies on that order. A feature that counted no
      // values gets the average 0.0.
      out << f->mmax() << ' ' << f->mmin() << ' ' << (f->count() != 0 ? f->avg() : 0.0) << std::endl;
    }
  }
  out << std::endl;
  out.flush();
  if (mvRoot != nullptr) mvRoot->print(mvFeatures, out);
}

void QRXDTreeClassifier::printRules(int argc, const char* const* argv, std::ostream& out) const {
  // Rules are written only for a tree that was not given to the run, and only when a rules file is
  // named.
  if (mvGlobal->treeGiven || mvGlobal->rulesFileName.empty()) return;
  printHeader(argc, argv, out);
  out << "        Classification Rules" << std::endl;
  out << "        ~~~~~~~~~~~~~~~~~~~~" << std::endl;
  out << std::endl;
  if (mvRoot != nullptr) mvRoot->printRules(mvFeatures, out);
}

void QRXDTreeClassifier::printDistr(const char* title, std::ostream& out) const {
  if (!mvGlobal->withDistributions) return;
  out << std::endl << std::endl << (title != nullptr ? title : "") << std::endl;
  if (mvRoot != nullptr) mvRoot->printDistr(out);
}

bool QRXDTreeClassifier::findFilePosition(std::istream& in, const char* title) {
  // The state is cleared before the seek, because seekg does nothing on a stream whose fail bit is
  // still set from an earlier read to the end.
  in.clear();
  in.seekg(0, std::ios::beg);
  const std::string wanted(title != nullptr ? title : "");
  std::string line;
  while (treetext::readLine(in, mvGlobal, line)) {
    // The whole line must equal the title. The stream then stands on the line after it, where
    // readTree goes on.
    if (line == wanted) return true;
  }
  return false;
}

short QRXDTreeClassifier::readTree(const char* title, std::istream& in, bool reset) {
  auto format = [](const char* kind) {
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgTextTreeFormat, kind);
  };
  if (!findFilePosition(in, title)) return format("6");
  std::string line;
  // Three reads pass the command line and the program version and leave the file version in line.
  if (!treetext::readLine(in, mvGlobal, line) || !treetext::readLine(in, mvGlobal, line) ||
      !treetext::readLine(in, mvGlobal, line)) {
    return format("6");
  }
  treetext::Tokens version(line, " \t");
  version.skip(3);
  const double fileVersion = version.nextReal();
  if (!version.ok() || fileVersion != 2.0) {
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgTextTreeVersion);
  }
  if (!treetext::readLine(in, mvGlobal, line)) return format("6");
  std::string word;
  int32_t useMode = 0;
  int32_t classCount = 0;
  int32_t featureCount = 0;
  if (!(in >> word >> useMode >> word >> classCount >> word >> featureCount) || featureCount < 0) {
    return format("6");
  }
  // The extraction above stops before the line end; without this read the first feature name would
  // come out as the empty rest of that line.
  treetext::readLine(in, mvGlobal, line);
  mvGlobal->classCount = classCount;
  mvClassCount = classCount;

  // Without a given tree the features are rebuilt from the file; otherwise those already present
  // are kept and matched by name below.
  if (!mvGlobal->treeGiven) {
    deleteFeatures();
    mvClassFeature = 0;
  }
  if (mvFeatures == nullptr) mvFeatures = new QRXDTreeFeatureList(nullptr, featureCount + 1);
  for (int32_t i = 0; i < featureCount; ++i) {
    std::string name;
    if (!treetext::readLine(in, mvGlobal, name) || !treetext::readLine(in, mvGlobal, line)) {
      return format("6");
    }
    treetext::Tokens kindLine(line, " \t");
    const int32_t kind = kindLine.nextInt();
    if (!kindLine.ok()) return format("6");
    QRXDTreeFeature* f = nullptr;
    if (mvGlobal->treeGiven) {
      int32_t position = -1;
      if (findFeature(mvFeatures, IString(name.c_str()), position) == 0) {
        f = (*mvFeatures)[position];
        // Besides reporting a mismatch, this check protects the cast to a categorical feature
        // further down, which trusts the kind read from the file.
        if (f->type() != kind) {
          const IString readKind = QRXDTreeFeature::typeString(kind);
          const IString knownKind = QRXDTreeFeature::typeString(f->type());
          return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgFeatureKindDiffers,
                                   readKind.asQRXString().c_str(), knownKind.asQRXString().c_str());
        }
      } else if (mvGlobal->hasClassField || (kind != Classification && kind != Regression)) {
        // An unknown name is tolerated only for a class feature in a run without a class field; it
        // is then created below like a new feature.
        return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgFeatureNotFound, name.c_str(), "1");
      }
    }
    if (f == nullptr) {
      const IString featureName(name.c_str());
      if (kind == Continuous || kind == Regression || kind == 4) {
        f = new QRXDTreeFeature(featureName, static_cast<QRXFTRTYPE>(kind));
      } else {
        f = new QRXDTreeCategFtr(featureName, static_cast<QRXFTRTYPE>(kind));
      }
      // Both numbers are taken before the insert, so they equal the position the feature is about
      // to get: the third one gets 2.
      f->setNumber(mvFeatures->actSize());
      f->setFieldNumber(mvFeatures->actSize());
      mvFeatures->insert(f);
    }
    if (kind == Classification || kind == Regression) {
      mvGlobal->classification = kind == Classification;
      mvGlobal->regression = kind == Regression;
      mvClassFeature = f->number();
    }
    // Kind 4 falls into neither branch, so nothing after its kind is read. For a matched feature
    // the values from the file replace those it had.
    if (kind == Continuous || kind == Regression) {
      f->setMax(kindLine.nextReal());
      f->setMin(kindLine.nextReal());
      f->setAvg(static_cast<float>(kindLine.nextReal()));
      if (!kindLine.ok()) return format("6");
    } else if (kind == Categorical || kind == Classification) {
      const int32_t texts = kindLine.nextInt();
      if (!kindLine.ok() || texts < 0) return format("6");
      QRXDTreeHashTable* dictionary = static_cast<QRXDTreeCategFtr*>(f)->dictionary();
      for (int32_t k = 0; k < texts; ++k) {
        if (!treetext::readLine(in, mvGlobal, line)) return format("6");
        QRXString text(line.c_str());
        // Trailing blanks do not belong to a category text, so "red  " enters the dictionary as
        // "red".
        text.stripTrailingBlanks();
        dictionary->convert(text.c_str(), false);
      }
    }
  }
  // Consumes the blank line that the printed form puts between the features and the nodes.
  treetext::readLine(in, mvGlobal, line);
  readCostMatrix();
  // The root can be made only now, because the loop above settles the class feature position it is
  // given. setRoot deletes the previous tree.
  setRoot(new QRXDTreeNodeCl(mvClassCount, mvClassFeature, mvGlobal));
  // The mode passed on is the one stored in the file, not that of the current run. Failures in the
  // nodes are reported with "7", those in the part before them with "6".
  if (mvRoot->readTree(in, mvFeatures, useMode, reset) < 0) return format("7");
  return 0;
}
