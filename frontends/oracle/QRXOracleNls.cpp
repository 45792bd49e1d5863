// The session's national-language settings in the kernel's terms: the
// database character set as a code page, language and territory as the
// thread's default locale. Names are compared exactly.
#include <cstring>

#include "QRXOracleFrame.h"

namespace {

// Reads the session's Oracle NLS values and turns them, through fixed tables, into a code page and
// a default locale. Both entry points fetch text with nlsItem into a buffer on their own stack and
// match it by strcmp. A name missing from a table is no error: the preset fallback stays and the
// status still reports success. Only the locale path changes shared state, by replacing the
// default locale.
struct Mapped {
  const char* oracle;
  const char* ours;
};

struct CodePage {
  const char* oracle;
  int codePage;
};

const CodePage kCharacterSets[] = {
    {"US7ASCII", 437},       {"UTF8", 1208},          {"AL32UTF8", 1208},
    {"WE8ISO8859P1", 819},   {"EE8ISO8859P2", 912},   {"SE8ISO8859P3", 913},
    {"NEE8ISO8859P4", 914},  {"CL8ISO8859P5", 915},   {"AR8ISO8859P6", 1089},
    {"EL8ISO8859P7", 4909},  {"IW8ISO8859P8", 916},   {"WE8ISO8859P9", 920},
    {"WE8ISO8859P15", 923},  {"EE8MSWIN1250", 5346},  {"CL8MSWIN1251", 5347},
    {"WE8MSWIN1252", 5348},  {"EL8MSWIN1253", 5349},  {"TR8MSWIN1254", 5350},
    {"IW8MSWIN1255", 5351},  {"AR8MSWIN1256", 5352},  {"BLT8MSWIN1257", 5353},
    {"VN8MSWIN1258", 5354},  {"JA16EUC", 33722},      {"JA16SJIS", 943},
    {"ZHT16BIG5", 950},      {"ZHT16MSWIN950", 1370}, {"ZHT32EUC", 1383},
    {"ZHS16CGB231280", 1386}, {"ZHS32GB18030", 1392}, {"KO16KSC5601", 949},
    {"KO16MSWIN949", 1363},
};

// The keys are the abbreviations that OCI_NLS_ABLANGUAGE yields, so German is found under "D". ZHS
// and ZHT both become "zh"; only the territory then tells them apart, as CN or TW.
const Mapped kLanguages[] = {
    {"GB", "en"}, {"US", "en"}, {"PTB", "pt"}, {"FRC", "fr"}, {"DK", "da"}, {"NL", "nl"},
    {"SF", "fi"}, {"F", "fr"},  {"D", "de"},   {"EL", "el"},  {"HU", "hu"}, {"I", "it"},
    {"N", "nb"},  {"JA", "ja"}, {"PT", "pt"},  {"RU", "ru"},  {"E", "es"},  {"ZHS", "zh"},
    {"S", "sv"},  {"ZHT", "zh"}, {"KO", "ko"},
};

const Mapped kTerritories[] = {
    {"UNITED KINGDOM", "GB"}, {"AMERICA", "US"},     {"AUSTRALIA", "AU"},
    {"AUSTRIA", "AT"},        {"BELGIUM", "BE"},     {"BRAZIL", "BR"},
    {"CANADA", "CA"},         {"CHINA", "CN"},       {"CIS", "RU"},
    {"DENMARK", "DK"},        {"FINLAND", "FI"},     {"FRANCE", "FR"},
    {"GERMANY", "DE"},        {"GREECE", "GR"},      {"HUNGARY", "HU"},
    {"IRELAND", "IE"},        {"ITALY", "IT"},       {"JAPAN", "JP"},
    {"KOREA", "KR"},          {"NEW ZEALAND", "NZ"}, {"NORWAY", "NO"},
    {"PORTUGAL", "PT"},       {"SOUTH AFRICA", "ZA"}, {"SPAIN", "ES"},
    {"SWEDEN", "SE"},         {"SWITZERLAND", "CH"}, {"TAIWAN", "TW"},
    {"THE NETHERLANDS", "NL"},
};

// The pointer returned is a table literal or the caller's own fallback, so it outlives the name
// buffer and is not to be freed.
template <size_t N>
const char* lookUp(const Mapped (&table)[N], const char* name, const char* otherwise) {
  for (const Mapped& m : table)
    if (std::strcmp(m.oracle, name) == 0) return m.ours;
  return otherwise;
}

constexpr size_t kNameBytes = 100;

// The buffer must hold kNameBytes bytes. It is emptied first so that it is a valid string even if
// the call writes nothing.
int nlsItem(ocictx* h, ub2 item, char* buffer) {
  buffer[0] = '\0';
  return OCINlsGetInfo(h->usrhp, h->errhp, reinterpret_cast<OraText*>(buffer), kNameBytes, item);
}

}  // namespace

int getOracleCodepage(ocictx* h, int* codePage) {
  *codePage = 437;
  char name[kNameBytes];
  const int status = nlsItem(h, OCI_NLS_CHARACTER_SET, name);
  // Anything but OCI_SUCCESS goes back to the caller, with the code page already preset to 437.
  if (status != OCI_SUCCESS) return status;
  for (const CodePage& c : kCharacterSets) {
    if (std::strcmp(c.oracle, name) == 0) {
      *codePage = c.codePage;
      break;
    }
  }
  return 0;
}

int setOracleLocaleAsDefault(ocictx* h, QRXLocale** locale) {
  const char* language = "en";
  const char* country = "US";
  char name[kNameBytes];
  int status = nlsItem(h, OCI_NLS_ABLANGUAGE, name);
  if (status == OCI_SUCCESS) {
    language = lookUp(kLanguages, name, language);
    // The territory is asked for only once the language was read. If this second read fails, the
    // language found is kept with "US": "D" followed by a failure gives de and US.
    status = nlsItem(h, OCI_NLS_TERRITORY, name);
    if (status == OCI_SUCCESS) country = lookUp(kTerritories, name, country);
  }
  // Runs after a failed read too, so the locale pointer is set on every return and the status
  // alone tells of the failure.
  QRXString::setDefaultLocale(QRXString(language), QRXString(country));
  *locale = &QRXString::getDefaultLocale();
  return status;
}
