#include "QRXGRuntime.h"

namespace qrxg {

void markPresent(const QRXXMLElement& e, uint32_t i) {
  const QRXXMLFlagMgr& f = e.getFlags();
  f.setAllFlags(QRXXMLFlagMgr(f.getWord() | QRXXMLFlagMgr::cvNotDefaultBit |
                              (1u << (QRXXMLFlagMgr::cvAttributeShift + i))));
}

void markAbsent(const QRXXMLElement& e, uint32_t i) {
  const QRXXMLFlagMgr& f = e.getFlags();
  f.setAllFlags(QRXXMLFlagMgr(f.getWord() & ~(1u << (QRXXMLFlagMgr::cvAttributeShift + i))));
}

void openAttribute(QRXXMLElement& e, uint32_t i) {
  e.setDTDComplianceUnknown();
  markPresent(e, i);
}

void acceptRequired(QRXXMLElement& e) {
  const QRXXMLFlagMgr& f = e.getFlags();
  if (f.complianceChecked() && f.getErrorCode() == QRXXMLFlagMgr::requiredAttributeMissing &&
      f.getFirstErroneousElemID() == f.getElementTypeID())
    e.setDTDComplianceUnknown();
}

void resetRequired(QRXXMLElement& e) {
  const QRXXMLFlagMgr& f = e.getFlags();
  f.setDTDCompliance(QRXXMLFlagMgr::requiredAttributeMissing, f.getElementTypeID());
  QRXXMLElement* parent = e.getParentElement();
  if (parent != &e && parent->getFlags().complianceChecked()) parent->setDTDComplianceUnknown();
}

void resetAttribute(QRXXMLElement& e, uint32_t i, bool required) {
  markAbsent(e, i);
  if (required) resetRequired(e);
}

int32_t enumIndex(const QRXString& text, const char* const* texts, uint32_t n) {
  for (uint32_t k = 0; k < n; ++k) {
    if (text == texts[k]) return static_cast<int32_t>(k);
  }
  return -1;
}

QRXString enumText(const QRXXMLElement& e, uint32_t i, uint32_t value, const char* const* texts,
                   uint32_t n, short& rc) {
  if (!present(e, i)) {
    miss(rc);
    return QRXString();
  }
  return QRXString(texts[value < n ? value : 0]);
}

QRXString getText(const QRXXMLElement& e, uint32_t i, const QRXString& member, short& rc) {
  checkPresent(e, i, rc);
  return QRXXMLElement::convertFromESCAPE(member);
}

short setText(QRXXMLElement& e, uint32_t i, QRXString& member, const QRXString& v, bool required) {
  member = QRXXMLElement::convertToESCAPE(v);
  if (required) acceptRequired(e);
  markPresent(e, i);
  return 0;
}

short setKey(QRXXMLReferableElem& e, uint32_t i, QRXString& member, const QRXString& v,
             bool required, uint32_t targets, RefHandle* handle) {
  e.removeReferableElement();
  if (handle != nullptr) e.removeReferringElement(*handle);
  member = QRXXMLElement::convertToESCAPE(v);
  if (required) acceptRequired(e);
  markPresent(e, i);
  e.addReferableElement(v);
  if (handle != nullptr) *handle = e.addReferringElement(targets, v);
  return 0;
}

void resetKey(QRXXMLReferableElem& e, uint32_t i, bool required, RefHandle* handle) {
  e.removeReferableElement();
  if (handle != nullptr) e.removeReferringElement(*handle);
  resetAttribute(e, i, required);
}

short setRef(QRXXMLElement& e, uint32_t i, QRXString& member, const QRXString& v, bool required,
             uint32_t targets, RefHandle& handle) {
  e.removeReferringElement(handle);
  member = QRXXMLElement::convertToESCAPE(v);
  if (required) acceptRequired(e);
  markPresent(e, i);
  handle = e.addReferringElement(targets, v);
  return 0;
}

void resetRef(QRXXMLElement& e, uint32_t i, bool required, RefHandle& handle) {
  e.removeReferringElement(handle);
  resetAttribute(e, i, required);
}

namespace {
// Registrations only while a tree with tracking on is reachable, so that a
// detached copy does not create an infrastructure of its own for nothing.
bool tracking(const QRXXMLElement& e) {
  const QRXXMLElement* reached = &e;
  while (!reached->hasTreeInfrastructure() && reached->hasParentElement())
    reached = reached->getParentElement();
  return reached->hasTreeInfrastructure() &&
         reached->openTreeInfrastructure().referenceTrackingIsActive();
}
}  // namespace

void registerKey(QRXXMLReferableElem& e, uint32_t i, const QRXString& member) {
  if (present(e, i) && tracking(e))
    e.addReferableElement(QRXXMLElement::convertFromESCAPE(member));
}

void recordRef(QRXXMLElement& e, uint32_t i, const QRXString& member, uint32_t targets,
               RefHandle& handle) {
  if (present(e, i) && tracking(e))
    handle = e.addReferringElement(targets, QRXXMLElement::convertFromESCAPE(member));
}

void dropRef(QRXXMLElement& e, RefHandle& handle) {
  if (handle != QRXXMLElement::RefListIterNULL) e.removeReferringElement(handle);
}

QRXString getContent(const std::unique_ptr<QRXString>& content, short& rc) {
  if (!content) {
    miss(rc);
    return QRXString();
  }
  return QRXXMLElement::convertFromESCAPE(*content);
}

void setContent(std::unique_ptr<QRXString>& content, const QRXString& v) {
  QRXString escaped = QRXXMLElement::convertToESCAPE(v);
  if (content)
    *content = escaped;
  else
    content.reset(new QRXString(escaped));
}

void appendContent(std::unique_ptr<QRXString>& content, const XMLCh* text, unsigned int length) {
  if (length == 0) return;
  QRXString piece(QRXUTF16ptr(text), length, QRXString::getDefaultConverter());
  if (piece.empty()) return;
  QRXString escaped = QRXXMLElement::convertToESCAPE(piece);
  if (content)
    content->append(escaped);
  else
    content.reset(new QRXString(escaped));
}

QRXString TagTable::tagOf(uint32_t id) const {
  return id < count ? QRXString(names[id]) : QRXString();
}

uint32_t TagTable::idOf(const QRXString& tag) const {
  for (uint32_t id = 0; id < count; ++id) {
    if (tag == names[id]) return id;
  }
  return 0;
}

QRXString attributeText(const XMLCh* value) {
  return QRXString(QRXUTF16ptr(value), QRXString::getDefaultConverter());
}

namespace {
QRXString trimmed(const QRXString& text) {
  QRXString copy(text);
  copy.stripLeadingBlanks();
  copy.stripTrailingBlanks();
  return copy;
}
}  // namespace

int parseUnsigned(const QRXString& text, uint32_t& value) {
  QRXString t = trimmed(text);
  if (t.empty()) return 0;
  int status = 0;
  uint32_t v = t.asNumber(status);
  if (status != 1) return 0;
  value = v;
  return 1;
}

int parseSigned(const QRXString& text, int32_t& value) {
  QRXString t = trimmed(text);
  if (t.empty()) return 0;
  int status = 0;
  int32_t v = t.asInteger(status);
  if (status != 1) return 0;
  value = v;
  return 1;
}

int parseReal(const QRXString& text, double& value) {
  QRXString t = trimmed(text);
  if (t.empty()) return 0;
  int status = 0;
  double v = t.asRealC(status);
  if (status != 1) return 0;
  value = v;
  return 1;
}

void badNumber(const QRXXMLElement& e) {
  const QRXXMLFlagMgr& f = e.getFlags();
  f.setDTDCompliance(QRXXMLFlagMgr::attributeValueViolated, f.getElementTypeID());
}

}  // namespace qrxg
