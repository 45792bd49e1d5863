// Derived fields: the TransformationDictionary, DerivedField and the
// expressions Constant, FieldRef, NormContinuous, NormDiscrete, Discretize,
// MapValues and Apply (with DefineFunction), each turned into a computed
// field whose term computes its value per record. The readers are written
// once over a source: DomDerivedSource walks the DOM, ObjectModelDerivedSource
// the generated PMML classes; the public and protected readers of either
// form are one-line calls of the shared ones.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "QRXCategoricalField.h"
#include "QRXDOMDocument.h"
#include "QRXDRange.h"
#include "QRXDResult.h"
#include "QRXDValueMapping.h"
#include "QRXField.h"
#include "QRXFieldInternal.h"
#include "QRXFieldReadIndex.h"
#include "QRXFunction.h"
#include "QRXMatrix.h"
#include "QRXMatrixDataCursor.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "QRXResultDOM.h"
#include "QRXResultReadViews.h"
#include "QRXTerm.h"
#include "qrxgPMML.h"

using xercesc::DOMElement;
using xercesc::DOMNodeList;
using qrxresult::elementsBelow;
using qrxresult::firstChild;
using qrxresult::hasTag;
using qrxresult::nextSibling;

namespace {

// Fill value of the bin result list in deriveDiscretize, where it stands for a position that holds
// no number.
const double cvNoLimit = QRX_MISSING_REAL;
// Apply and DefineFunction bodies nested deeper than this are refused.
const int32_t cvMaxExpressionDepth = 64;

// Passes up to three inserts on to the message and hands back what QRXMsg::exception returns. The
// readers return that value directly as their own status, so one statement both raises the message
// and leaves the reader.
short report(short severity, int32_t number, const char* a1 = nullptr, const char* a2 = nullptr,
             const char* a3 = nullptr) {
  return QRXMsg::exception(severity, QRX_DACC, number, a1, a2, a3);
}

// The field attribute of an expression (error 2531 with the expression's
// tag when it is missing); an empty name becomes the field's.
template <class S>
bool fieldAttribute(const S& s, typename S::Node e, const char* tag, QRXString& name, QRXString& ref, short& rc) {
  if (!s.attr(e, "field", ref)) {
    rc = report(QRX_SEV_ERROR, 2531, "field", "DerivedField", tag);
    return false;
  }
  if (name.empty()) name = ref;
  return true;
}

// Besides choosing the branch in readCompFieldRef2, this test is what justifies the cast of the
// referenced field to QRXNumericField there. A type added here must therefore belong to fields of
// that class.
int isNumericType(QRX_FieldType t) {
  return t == QRX_FT_CONTINUOUS || t == QRX_FT_DISCRETE_NUMERIC || t == QRX_FT_NUMERIC;
}


// Compares by content, not by pointer, and steps over null entries. The text t itself must not be
// null, which is why the callers test an optional default or missing text before they ask.
bool containsText(const QRXArray<char*>& list, const char* t) {
  for (int32_t i = 0; i < list.size(); ++i) {
    if (list[i] != nullptr && std::strcmp(list[i], t) == 0) return true;
  }
  return false;
}

// The comparison is exact, with no tolerance: 1 and 1.0 read from two texts count as one value,
// while 0.1 and 0.1000001 stay two. A NaN equals nothing, so it would be reported as not contained
// each time.
bool containsReal(const QRXArray<double>& list, double v) {
  for (int32_t i = 0; i < list.size(); ++i) {
    if (list[i] == v) return true;
  }
  return false;
}

// A computed field that takes term, with the given values. The term is
// held here until the field exists and takes it, so that a failure
// anywhere frees it once: here before, with the field after.
template <class Field, class Value>
Field* computedField(const QRXString& name, QRX_FieldType type, QRXFieldDescr* term, const QRXArray<Value>* values) {
  std::unique_ptr<QRXFieldDescr> owned(term);
  std::unique_ptr<Field> f(new Field(name.c_str(), type, nullptr));
  f->adoptFieldDescr(owned.release());
  // An empty list with room for two values. It is passed when the caller has no values, so
  // setValueRange receives a list in either case and not a null pointer.
  const QRXArray<Value> none(Value(), 2);
  f->setValueRange(values != nullptr ? values : &none, nullptr, nullptr);
  return f.release();
}

// A text-valued computed field over term with the given value texts.
QRXCategoricalField* textField(const QRXString& name, QRXFieldDescr* term, const QRXArray<char*>* values) {
  return computedField<QRXCategoricalField>(name, QRX_FT_CATEGORICAL, term, values);
}

QRXNumericField* realField(const QRXString& name, QRX_FieldType type, QRXFieldDescr* term,
                           const QRXArray<double>* values) {
  return computedField<QRXNumericField>(name, type, term, values);
}

// A term that refers to a constant and owns it; the constant is held until
// the term exists and takes it.
template <class T>
QRXFieldDescr* constantTerm(short& status, std::unique_ptr<QRXField> constant) {
  // The two lists run in parallel: position 0 of fields holds the constant, and the 1 at position
  // 0 of owned tells the term that this field belongs to it.
  QRXArray<QRXField*> fields(nullptr, 2);
  fields.addAsLast(constant.get());
  QRXArray<int> owned(0, 2);
  owned.addAsLast(1);
  QRXFieldDescr* term = new QRXFunctionTerm<T>(status, "ref", &fields, &owned);
  // Let go only after the term exists. If making the term throws, the constant is still held here
  // and is freed once; released any earlier, it would be lost.
  constant.release();
  return term;
}

// The field a reader makes, deleted unless the result takes it.
struct MadeField {
  // Readers write their field straight into this pointer through a reference parameter. An early
  // return afterwards, for instance on a negative status, then deletes a half-finished field
  // without further code. Whoever takes the field over must set the pointer to null.
  QRXField* field = nullptr;
  MadeField() = default;
  MadeField(const MadeField&) = delete;
  MadeField& operator=(const MadeField&) = delete;
  ~MadeField() { delete field; }
};

// The fields made for a function's arguments. A term that takes one over
// sets its flag in taken; the others go with the list, also when the
// function's field cannot be made.
struct ArgumentFields {
  // Position i here and position i in taken describe the same argument. The bodies of defined
  // functions look their parameters up in this list by name and set the flag at the position
  // found.
  QRXArray<QRXField*> fields;
  QRXArray<int> taken;
  // Set by functionField, whose term owns the whole list at once. It makes the destructor skip its
  // loop without looking at the single flags.
  bool allTaken = false;
  explicit ArgumentFields(int32_t n) : fields(nullptr, n), taken(0, n) {}
  ArgumentFields(const ArgumentFields&) = delete;
  ArgumentFields& operator=(const ArgumentFields&) = delete;
  ~ArgumentFields() {
    for (int32_t i = fields.size() - 1; i >= 0 && !allTaken; --i) {
      // A flag the list could not grow for reads as 0.
      if (taken[i] == 0) delete fields[i];
    }
  }
  // The list takes the made field over; the maker keeps it when the list
  // cannot grow.
  void add(MadeField& made) {
    // The order matters: the list has the field before the maker forgets it, and the flag comes
    // last. If the flag cannot be added, the field is already in the list and its missing flag
    // counts as not taken, so the destructor frees it.
    fields.addAsLast(made.field);
    made.field = nullptr;
    taken.addAsLast(0);
  }
};

// Marks the function being expanded for as long as its body is read.
struct Expansion {
  // Refers to the list of the result, mvExpanding, which deriveDefineFunction searches to refuse
  // recursion. If f applies g and g applies f, the list holds f and g when f is looked up again,
  // and error 2563 follows. Entries come off in reverse order as the bodies end, also on an early
  // return.
  std::vector<std::string>& expanding;
  Expansion(std::vector<std::string>& list, const char* function) : expanding(list) { list.push_back(function); }
  Expansion(const Expansion&) = delete;
  Expansion& operator=(const Expansion&) = delete;
  ~Expansion() { expanding.pop_back(); }
};

// Carries the value descriptions from a referenced field to the field built on it. The list
// fetched belongs to this function and is freed with its texts once the target has been given
// them; a field without descriptions leaves the target as it is.
void copyDescriptions(QRXField* from, QRXField* to) {
  QRXArray<char*>* d = from->getAllDescriptionsOnly();
  if (d != nullptr) to->setDescriptions(d);
  qrxfield::deleteTexts(d);
}

}  // namespace

// A field that the term being made is to take over, handed to it exactly
// once: an argument of the function whose body is read, marked taken in its
// flags only once a term has it, or a computed field the result has let go
// of, freed with the claim unless a term took it.
class QRXDResult::Claim {
 public:
  Claim() = default;
  Claim(const Claim&) = delete;
  Claim& operator=(const Claim&) = delete;
  // Frees the field the result let go of when no term took it, for example when a reader returns
  // with an error first. After taken() the pointer is null and the delete does nothing.
  ~Claim() { delete mvLetGo; }

  // Remembers where the flag is instead of setting it now. Lookup happens well before a term
  // exists, and a flag set that early would leave the argument without an owner if the reader
  // failed in between.
  void onArgument(QRXArray<int>* flags, int32_t at) {
    mvFlags = flags;
    mvAt = at;
  }
  // From here on the claim owns the field. deriveFieldRef uses this only when there is no argument
  // list, so a claim does not carry an argument and a released field at once.
  void onLetGo(QRXField* field) { mvLetGo = field; }
  // 1 while a term is to take the field over (the argument's first use).
  int wanted() const { return mvLetGo != nullptr || (mvFlags != nullptr && (*mvFlags)[mvAt] == 0); }
  // The term that was made wanting the field has it now.
  void taken() {
    // The flag is written first, then both pointers are cleared, so that wanted() answers no from
    // now on and the destructor has nothing to free.
    if (mvFlags != nullptr) mvFlags->replaceAtPosition(mvAt, 1);
    mvFlags = nullptr;
    mvLetGo = nullptr;
  }
  // A term made without the field takes it over by its name, when wanted.
  template <class Term>
  void handTo(Term& term, const QRXField* field) {
    // The flag is read again at this moment, not at lookup time. If two FieldColumnPairs name the
    // same parameter, both claims are set up while the flag is 0; the first one handed over sets
    // it to 1, and the second finds it set and leaves the field alone.
    if (!wanted()) return;
    // The term is given the field by name, so the field must already be among those the term
    // refers to. The claim is settled only after this call has returned.
    term.ownField(field->getName(), 1);
    taken();
  }

 private:
  // Borrowed flag list of the arguments, null when no argument is claimed. It has to outlive the
  // claim, which holds because the claims are locals of readers that receive the list from their
  // caller.
  QRXArray<int>* mvFlags = nullptr;
  // Position of the argument in mvFlags; it has a meaning only while mvFlags is set.
  int32_t mvAt = -1;
  // Owned by the claim until taken() clears it.
  QRXField* mvLetGo = nullptr;
};

// --- the two sources ------------------------------------------------------------------------

// The DOM: children found at any depth, texts as the document holds them.
struct QRXDResult::DomDerivedSource {
  typedef const DOMElement* Node;
  // A dictionary's warnings end with the field that raised them.
  static const bool cvLastWarningKept = false;
  // Borrowed for the length of one read. The entry points build the source as a temporary in the
  // call, and it lasts until that call has returned.
  QRXDOMDocument& doc;

  bool is(Node e, const char* tag) const { return hasTag(doc, e, tag); }
  QRXString tag(Node e) const { return QRXString(QRXUTF16ptr(e->getTagName())); }
  // Present means a return code of exactly 0 here, whereas number accepts any code that is not
  // negative. The callers rely on the result to tell a missing attribute from one that is there
  // but empty.
  bool attr(Node e, const char* name, QRXString& value) const {
    return doc.getAttributeValue(e, QRXString(name), value) == 0;
  }
  bool number(Node e, const char* name, double& value) const {
    return doc.getAttributeValue(e, QRXString(name), value) >= 0;
  }
  void content(Node e, QRXString& value) const { doc.getContent(e, value); }
  // Copies the pointers into a vector of const elements so that both sources offer the same type
  // to the shared readers. The elements still belong to the document.
  std::vector<Node> below(Node e, const char* tag) const {
    const std::vector<DOMElement*> found = elementsBelow(doc, e, tag);
    return std::vector<Node>(found.begin(), found.end());
  }
  // What a message shows of an element that is not the one expected.
  Node shown(Node e) const { return e; }
  std::string found(Node e) const { return qrxresult::foundTag(e); }
  Node shownFirstChild(Node e) const { return firstChild(doc, e); }
  // The expression of a DerivedField or the body of a DefineFunction: the
  // first child that is no Extension (nor, in a DefineFunction, a
  // ParameterField).
  Node expressionOf(Node e) const {
    DOMElement* c = nullptr;
    // A null element and a failed search both end as null, which the callers report as a missing
    // expression.
    if (e == nullptr || doc.getFirstElementChildWithoutName(e, QRXString("Extension"), c) < 0) return nullptr;
    if (is(e, "DefineFunction")) {
      while (c != nullptr && is(c, "ParameterField")) c = nextSibling(doc, c);
    }
    return c;
  }
  // The arguments of an Apply: its first child that is no Extension and
  // every later sibling.
  std::vector<Node> arguments(Node e) const {
    // A failed search gives an empty list. deriveApply then finds the number of arguments wrong if
    // the function needs some, so no separate message is raised here.
    std::vector<Node> out;
    DOMElement* c = nullptr;
    if (doc.getFirstElementChildWithoutName(e, QRXString("Extension"), c) < 0) c = nullptr;
    for (; c != nullptr; c = nextSibling(doc, c)) out.push_back(c);
    return out;
  }
  Node binInterval(Node bin, Node& shownInstead) const {
    // Only the first child is considered as the interval. It is also left in shownInstead, so that
    // the error can name what stood in its place.
    Node first = firstChild(doc, bin);
    shownInstead = first;
    return is(first, "Interval") ? first : nullptr;
  }
  Node inlineTable(Node e, Node& shownInstead) const {
    // The search steps over the FieldColumnPairs and takes the first child of another name. When
    // that child is not an InlineTable it is left in shownInstead for the message.
    DOMElement* t = nullptr;
    if (doc.getFirstElementChildWithoutName(e, QRXString("FieldColumnPair"), t) < 0) t = nullptr;
    shownInstead = t;
    return is(t, "InlineTable") ? t : nullptr;
  }
  bool cell(Node row, const QRXString& column, QRXString& text) const {
    // A table row holds one child element per column, named after the column, with the cell's text
    // as its content. A row with the children colour (red) and code (1) gives red for the column
    // colour. False means that the row lacks the column; an empty cell is still a cell.
    DOMElement* c = nullptr;
    if (doc.getFirstElementChildWithName(row, column, c) < 0 || c == nullptr) return false;
    doc.getContent(c, text);
    return true;
  }
  std::vector<Node> defineFunctions(Node) const {
    // The node is ignored because the document itself finds its one TransformationDictionary. The
    // object model has no such lookup and climbs from the node to the root instead.
    return below(doc.getUniqueElementByTagName(QRXString("TransformationDictionary")), "DefineFunction");
  }
  // Interval reading stays with the result, which has one readInterval for each form; the source
  // merely picks the matching one.
  short interval(const QRXDResult& r, Node e, QRXDInterval& out) const { return r.readInterval(doc, e, out); }
};

namespace {

// Gives null both for an element of another class and for a null element, so the callers can test
// the type and the presence in one step.
template <class T>
const T* as(const QRXXMLElement* e) {
  return dynamic_cast<const T*>(e);
}

// Lists the same seven classes that deriveCompField can dispatch on by tag. A new kind of
// expression has to be added in both places; left out here, it would be dropped from bodies and
// argument lists of the object model without a message.
bool isExpression(const QRXXMLElement* e) {
  return as<qrxgPMML::QRXGConstant>(e) || as<qrxgPMML::QRXGFieldRef>(e) || as<qrxgPMML::QRXGNormContinuous>(e) ||
         as<qrxgPMML::QRXGNormDiscrete>(e) || as<qrxgPMML::QRXGDiscretize>(e) || as<qrxgPMML::QRXGMapValues>(e) ||
         as<qrxgPMML::QRXGApply>(e);
}

// The expression children of an element in document order.
std::vector<const QRXXMLElement*> expressionsOf(const qrxg::OrderList& children) {
  // Filtering by class drops Extension and ParameterField children in the same step, so the
  // callers need no rule of their own for skipping them.
  std::vector<const QRXXMLElement*> out;
  for (const QRXXMLElement* c : children) {
    if (isExpression(c)) out.push_back(c);
  }
  return out;
}

// Climbs the parent links to the top of the tree. The result is null when the top element is not a
// PMML element, as with a fragment that was never attached; such a fragment then offers no
// DefineFunctions.
const qrxgPMML::QRXGPMML* pmmlRootOf(const QRXXMLElement* e) {
  while (e != nullptr && e->hasParentElement() && e->getParentElement() != nullptr) e = e->getParentElement();
  return as<qrxgPMML::QRXGPMML>(e);
}

}  // namespace

// The object model: children are the element's own, attributes typed (an
// enumeration reads as its text), and a missing element shows as "NULL".
struct QRXDResult::ObjectModelDerivedSource {
  typedef const QRXXMLElement* Node;
  static const bool cvLastWarningKept = true;

  // A null element is of no type. This lets deriveCompField test a missing expression against each
  // tag in turn and arrive at its warning.
  bool is(Node e, const char* tag) const { return e != nullptr && e->getElementType() == tag; }
  QRXString tag(Node e) const { return e->getElementType(); }
  std::string found(Node e) const { return qrxresult::foundTag(e); }
  // Translates an attribute name into the typed accessor of the element's class. A name that is
  // not listed for the class reads as absent, without a message, so an attribute that the shared
  // readers start to ask for must be added here as well. The value stays untouched when the result
  // is false.
  bool attr(Node e, const char* name, QRXString& value) const {
    using namespace qrxgPMML;
    short rc = 0;
    const std::string n(name);
    // Both arguments are evaluated before take runs, so the getter is called even when the
    // attribute is absent; its result is then discarded and value keeps what it held.
    auto take = [&value](int present, const QRXString& text) {
      if (present) value = text;
      return present != 0;
    };
    if (const QRXGValue* x = as<QRXGValue>(e)) {
      if (n == "value") return take(x->containsValue(), x->getValue(rc));
      if (n == "displayValue") return take(x->containsDisplayValue(), x->getDisplayValue(rc));
      if (n == "property") return take(x->containsProperty(), x->getPropertyString(rc));
    } else if (const QRXGFieldRef* x = as<QRXGFieldRef>(e)) {
      if (n == "field") return take(x->containsField(), x->getField(rc));
    } else if (const QRXGNormContinuous* x = as<QRXGNormContinuous>(e)) {
      if (n == "field") return take(x->containsField(), x->getField(rc));
    } else if (const QRXGNormDiscrete* x = as<QRXGNormDiscrete>(e)) {
      if (n == "field") return take(x->containsField(), x->getField(rc));
      if (n == "method") return take(x->containsMethod(), x->getMethodString(rc));
      if (n == "value") return take(x->containsValue(), x->getValue(rc));
    } else if (const QRXGDiscretize* x = as<QRXGDiscretize>(e)) {
      if (n == "field") return take(x->containsField(), x->getField(rc));
      if (n == "defaultValue") return take(x->containsDefaultValue(), x->getDefaultValue(rc));
      if (n == "mapMissingTo") return take(x->containsMapMissingTo(), x->getMapMissingTo(rc));
    } else if (const QRXGDiscretizeBin* x = as<QRXGDiscretizeBin>(e)) {
      if (n == "binValue") return take(x->containsBinValue(), x->getBinValue(rc));
    } else if (const QRXGMapValues* x = as<QRXGMapValues>(e)) {
      if (n == "outputColumn") return take(x->containsOutputColumn(), x->getOutputColumn(rc));
      if (n == "defaultValue") return take(x->containsDefaultValue(), x->getDefaultValue(rc));
      if (n == "mapMissingTo") return take(x->containsMapMissingTo(), x->getMapMissingTo(rc));
    } else if (const QRXGFieldColumnPair* x = as<QRXGFieldColumnPair>(e)) {
      if (n == "field") return take(x->containsField(), x->getField(rc));
      if (n == "column") return take(x->containsColumn(), x->getColumn(rc));
    } else if (const QRXGApply* x = as<QRXGApply>(e)) {
      if (n == "function") return take(x->containsFunction(), x->getFunction(rc));
    } else if (const QRXGDefineFunction* x = as<QRXGDefineFunction>(e)) {
      if (n == "name") return take(x->containsName(), x->getName(rc));
      if (n == "optype") return take(x->containsOptype(), x->getOptypeString(rc));
    } else if (const QRXGParameterField* x = as<QRXGParameterField>(e)) {
      if (n == "name") return take(x->containsName(), x->getName(rc));
      if (n == "optype") return take(x->containsOptype(), x->getOptypeString(rc));
    } else if (const QRXGDerivedField* x = as<QRXGDerivedField>(e)) {
      if (n == "name") return take(x->containsName(), x->getName(rc));
      if (n == "displayName") return take(x->containsDisplayName(), x->getDisplayName(rc));
      if (n == "optype") return take(x->containsOptype(), x->getOptypeString(rc));
    }
    return false;
  }
  bool number(Node e, const char* name, double& value) const {
    short rc = 0;
    const qrxgPMML::QRXGLinearNorm* x = as<qrxgPMML::QRXGLinearNorm>(e);
    // LinearNorm is the one element whose numbers the shared readers ask for. Anything else reads
    // as absent and leaves value unchanged.
    if (x == nullptr) return false;
    const std::string n(name);
    if (n == "orig" && x->containsOrig()) {
      value = x->getOrig(rc);
      return true;
    }
    if (n == "norm" && x->containsNorm()) {
      value = x->getNorm(rc);
      return true;
    }
    return false;
  }
  void content(Node e, QRXString& value) const {
    short rc = 0;
    const qrxgPMML::QRXGConstant* x = as<qrxgPMML::QRXGConstant>(e);
    // Without a constant value the caller's text stays as it was; deriveConstant passes in an
    // empty one, so the constant becomes the empty text.
    if (x != nullptr && x->containsConstVal()) value = x->getConstVal(rc);
  }
  // Maps a tag to the typed child list of the element's class and returns pointers into the model,
  // which must outlive them. An unknown tag or an element of another class gives an empty list,
  // which several callers report as a missing child.
  std::vector<Node> below(Node e, const char* tag) const {
    using namespace qrxgPMML;
    std::vector<Node> out;
    // Generic because the child lists hold different element types. The loop variable must be a
    // reference: the address of a copy would be dangling as soon as the loop moves on.
    auto addAll = [&out](const auto& list) {
      for (const auto& x : list) out.push_back(&x);
    };
    short rc = 0;
    const std::string t(tag);
    if (t == "Value") {
      if (const QRXGConstant* x = as<QRXGConstant>(e)) {
        // The model holds at most one Value per Constant, so the check for a second one in
        // deriveConstant can only strike for the DOM.
        if (x->containsValue()) out.push_back(&x->getValue(rc));
      }
    } else if (t == "LinearNorm") {
      if (const QRXGNormContinuous* x = as<QRXGNormContinuous>(e)) addAll(x->getLinearNorms());
    } else if (t == "DiscretizeBin") {
      if (const QRXGDiscretize* x = as<QRXGDiscretize>(e)) addAll(x->getDiscretizeBins());
    } else if (t == "FieldColumnPair") {
      if (const QRXGMapValues* x = as<QRXGMapValues>(e)) addAll(x->getFieldColumnPairs());
    } else if (t == "row") {
      if (const QRXGInlineTable* x = as<QRXGInlineTable>(e)) addAll(x->getRows());
    } else if (t == "ParameterField") {
      if (const QRXGDefineFunction* x = as<QRXGDefineFunction>(e)) addAll(x->getParameterFields());
    } else if (t == "DerivedField") {
      if (const QRXGTransformationDictionary* x = as<QRXGTransformationDictionary>(e)) addAll(x->getDerivedFields());
    }
    return out;
  }
  Node shown(Node) const { return nullptr; }
  Node shownFirstChild(Node) const { return nullptr; }
  // The last expression child of a DerivedField or a DefineFunction.
  Node expressionOf(Node e) const {
    // Two classes can hold an expression, and their child lists are reached through different
    // types; at most one of the two tests finds its class. Any other element gives null.
    const qrxg::OrderList* children = nullptr;
    if (const qrxgPMML::QRXGDerivedField* d = as<qrxgPMML::QRXGDerivedField>(e)) children = &d->getChildElements();
    if (const qrxgPMML::QRXGDefineFunction* f = as<qrxgPMML::QRXGDefineFunction>(e)) children = &f->getChildElements();
    if (children == nullptr) return nullptr;
    const std::vector<Node> expressions = expressionsOf(*children);
    return expressions.empty() ? nullptr : expressions.back();
  }
  std::vector<Node> arguments(Node e) const {
    // The nested expressions in document order are the arguments by position: the first one
    // belongs to parameter 0, the next to parameter 1.
    const qrxgPMML::QRXGApply* a = as<qrxgPMML::QRXGApply>(e);
    return a != nullptr ? expressionsOf(a->getChildElements()) : std::vector<Node>();
  }
  Node binInterval(Node bin, Node& shownInstead) const {
    short rc = 0;
    // The typed model knows whether the bin has an interval but offers no other child to show, so
    // the message says NULL.
    shownInstead = nullptr;
    const qrxgPMML::QRXGDiscretizeBin* b = as<qrxgPMML::QRXGDiscretizeBin>(bin);
    return b != nullptr && b->containsInterval() ? &b->getInterval(rc) : nullptr;
  }
  Node inlineTable(Node e, Node& shownInstead) const {
    short rc = 0;
    shownInstead = nullptr;
    const qrxgPMML::QRXGMapValues* m = as<qrxgPMML::QRXGMapValues>(e);
    if (m == nullptr) return nullptr;
    if (m->containsInlineTable()) return &m->getInlineTable(rc);
    // A table given by a locator is not read. The locator is passed back so that the error names
    // it instead of claiming that nothing was there.
    if (m->containsTableLocator()) shownInstead = &m->getTableLocator(rc);
    return nullptr;
  }
  bool cell(Node row, const QRXString& column, QRXString& text) const {
    const qrxgPMML::QRXGRow* r = as<qrxgPMML::QRXGRow>(row);
    // The cells of a row are kept by column name in the row's elements; exactly 1 from getValue
    // counts as found.
    return r != nullptr && r->getElems().getValue(column, text) == 1;
  }
  // The DefineFunctions of the TransformationDictionary of the tree's root.
  std::vector<Node> defineFunctions(Node from) const {
    short rc = 0;
    std::vector<Node> out;
    const qrxgPMML::QRXGPMML* root = pmmlRootOf(from);
    // A tree without a PMML root or without a dictionary yields no functions, and
    // deriveDefineFunction then reports the function as unknown with error 2559.
    if (root == nullptr || !root->containsTransformationDictionary()) return out;
    for (const auto& f : root->getTransformationDictionary(rc).getDefineFunctions()) out.push_back(&f);
    return out;
  }
  short interval(const QRXDResult& r, Node e, QRXDInterval& out) const {
    // The cast is unchecked. It relies on e coming from binInterval, which returns nothing but the
    // Interval of a DiscretizeBin.
    return r.readInterval(*static_cast<const qrxgPMML::QRXGInterval*>(e), out);
  }
};

// --- entry points ---------------------------------------------------------------------------

template <class S>
short QRXDResult::deriveTransfoDictionary(const S& s, typename S::Node dictionary) {
  if (!s.is(dictionary, "TransformationDictionary")) {
    return XWrongType(QRX_SEV_ERROR, dictionary, "TransformationDictionary");
  }
  short rc = 0;
  // Kept alive for the whole loop, because the fields are looked up by name again and again while
  // new ones are added and, when a definition replaces another, old ones are released.
  const FieldIndexScope indexed(*this);
  // The fields go into the result one by one, so a DerivedField can build on one that stands
  // before it in the dictionary.
  for (typename S::Node derived : s.below(dictionary, "DerivedField")) {
    rc = deriveDerivedField(s, derived, nullptr);
    // A negative status ends the loop. The fields made up to then stay in the result; nothing is
    // rolled back here.
    if (rc < 0) return rc;
  }
  // The object model passes on the last field's warning.
  return S::cvLastWarningKept ? rc : 0;
}

template <class S>
short QRXDResult::deriveDerivedField(const S& s, typename S::Node derived, const char* fieldName) {
  // Makes one computed field and enters it into the result. It settles name, alias and type from
  // the attributes, lets deriveCompField build the field from the expression, hands the field
  // over, and last works out its indicator from the fields it refers to.
  if (!s.is(derived, "DerivedField")) return XWrongType(QRX_SEV_ERROR, derived, "DerivedField");
  // The lists must exist before addReadField and before the indicators are looked at further down.
  createFieldLists();
  QRXString name;
  // A name given by the caller wins over the attribute. Without either, the name stays empty for
  // now: most expressions then take the name of the field they refer to, and the test after
  // reading catches those that could not.
  if (fieldName != nullptr) {
    name = fieldName;
  } else {
    s.attr(derived, "name", name);
  }
  QRXString alias;
  s.attr(derived, "displayName", alias);
  QRXString optype;
  QRX_FieldType type = QRX_FT_UNKNOWN;
  // An empty optype counts as none. The type then stays unknown, and the expression decides
  // whether the field is numeric or text.
  if (s.attr(derived, "optype", optype) && !optype.empty()) {
    // Ordinal has no type of its own here and is treated as categorical, so an order of the values
    // is not carried over by the type.
    if (optype == "ordinal" || optype == "categorical") {
      type = QRX_FT_CATEGORICAL;
    } else if (optype == "continuous") {
      type = QRX_FT_NUMERIC;
    } else {
      return report(QRX_SEV_ERROR, 2508, optype.c_str());
    }
  }
  typename S::Node expression = s.expressionOf(derived);
  if (expression == nullptr) return XWrongType(QRX_SEV_ERROR, nullptr, "Constant");
  // What the expression makes is the reader's until the result takes it.
  MadeField made;
  // Without an argument list, the names inside the expression are looked up among the fields of
  // the result.
  const short status = deriveCompField(s, expression, name, type, made.field, nullptr, nullptr);
  if (status < 0) return status;
  // Reached when the expression ended with a status that is not negative but made no field, for
  // instance because of an unknown reference. The field is skipped with a warning of its own.
  if (made.field == nullptr) return report(QRX_SEV_WARNING, 2555, name.c_str());
  if (!alias.empty()) made.field->setAlias(alias.c_str());
  // Checked only now because an empty name may have been filled in from the expression's field
  // attribute.
  if (made.field->getName() == nullptr || made.field->getName()[0] == '\0') {
    return report(QRX_SEV_ERROR, 2170, s.found(derived).c_str());
  }
  QRXField* field = made.field;
  // Cleared before the hand-over; otherwise the guard would delete a field that the result holds.
  made.field = nullptr;
  addReadField(field);
  QRXArray<QRXFieldResIndicator>* own = isDiscreteType(field) ? discreteIndicators : continuousIndicators;
  if (own != nullptr) {
    // The new field is at most active. Each field it refers to can lower this, so the smallest
    // indicator among them is what it ends up with.
    int32_t indicator = QRX_FRI_ACTIVE;
    QRXFieldDescr* term = field->getFieldDescr();
    // The list is owned and freed here, the fields in it are not. A computed field whose term
    // gives no list keeps the active indicator.
    std::unique_ptr<QRXArray<QRXField*>> referenced(term != nullptr ? term->getReferencedFields() : nullptr);
    for (int32_t i = 0; referenced != nullptr && i < referenced->size(); ++i) {
      QRXField* r = (*referenced)[i];
      if (r == nullptr) continue;
      QRXArray<QRXFieldResIndicator>* theirs = isDiscreteType(r) ? discreteIndicators : continuousIndicators;
      const int32_t at = placeOf(r, isDiscreteType(r) != 0);
      const int32_t value = theirs != nullptr ? (*theirs)[at] : QRX_FRI_NONE;
      // Takes the referenced field's value from before the change below, so a field redefined
      // under its own name is not lowered by its own definition.
      indicator = std::min(indicator, value);
      // A referenced field with the same name as the new one is the older definition that it
      // replaces by name, as when field x is normalised into a new x. Its indicator goes down by
      // one step, which ranks it below the new field.
      if (at >= 0 && theirs != nullptr && std::strcmp(r->getName(), field->getName()) == 0) {
        theirs->replaceAtPosition(at, static_cast<QRXFieldResIndicator>(value - 1));
      }
    }
    // Stored after the field is in the list, since the indicator belongs to the field's position
    // there.
    storeIndicator(field, static_cast<QRXFieldResIndicator>(indicator));
  }
  return status;
}

template <class S>
short QRXDResult::deriveCompField(const S& s, typename S::Node e, QRXString name, QRX_FieldType type, QRXField*& field,
                                    const QRXArray<QRXField*>* args, QRXArray<int>* owned) {
  short status;
  // Picks the reader by tag. deriveApply calls back into this function for its arguments and for
  // the body of a defined function, so expressions nest through here. Constant gets no argument
  // list, because it refers to no field.
  if (s.is(e, "Constant")) {
    status = deriveConstant(s, e, name, type, field);
  } else if (s.is(e, "FieldRef")) {
    status = deriveFieldRef(s, e, name, type, field, args, owned);
  } else if (s.is(e, "NormContinuous")) {
    status = deriveNormContinuous(s, e, name, type, field, args, owned);
  } else if (s.is(e, "NormDiscrete")) {
    status = deriveNormDiscrete(s, e, name, type, field, args, owned);
  } else if (s.is(e, "Discretize")) {
    status = deriveDiscretize(s, e, name, type, field, args, owned);
  } else if (s.is(e, "MapValues")) {
    status = deriveMapValues(s, e, name, type, field, args, owned);
  } else if (s.is(e, "Apply")) {
    status = deriveApply(s, e, name, type, field, args, owned);
  } else {
    // An unknown expression is a warning and field stays as it was. deriveDerivedField recognises
    // that by the null pointer and skips the field.
    return report(QRX_SEV_WARNING, 2551, e != nullptr ? s.tag(e).c_str() : "NULL", name.c_str());
  }
  // The mark is what deriveFieldRef looks at when it decides whether an older field of the same
  // name may be taken over. It is set here once for all seven kinds, so the single readers do not
  // set it.
  if (field != nullptr) field->setComputedFunction();
  return status;
}

short QRXDResult::lookUpField(const QRXString& fieldName, const QRXArray<QRXField*>* args, QRXArray<int>* owned,
                              QRXField*& found, Claim& claim) const {
  // With an argument list the search covers that list alone: the body of a defined function sees
  // its parameters and not the fields of the result, even when a name is unknown. Without a list
  // the result's fields are searched.
  found = nullptr;
  if (args != nullptr) {
    const int32_t i = findIndexOfField(args, fieldName.c_str());
    if (i >= 0) {
      found = (*args)[i];
      // The claim is set up only while no term owns the argument yet. A later use of the same
      // parameter refers to the field without owning it, which keeps it from being freed twice.
      if (owned != nullptr && (*owned)[i] == 0) claim.onArgument(owned, i);
    }
  } else {
    found = findFieldByName(fieldName.c_str());
  }
  // An unknown name is a warning, and found stays null. The callers test the pointer rather than
  // the status.
  return found != nullptr ? 0 : report(QRX_SEV_WARNING, 2556, fieldName.c_str());
}

// --- FieldRef and Constant -------------------------------------------------------------------

template <class S>
short QRXDResult::deriveFieldRef(const S& s, typename S::Node e, QRXString name, QRX_FieldType type, QRXField*& field,
                                   const QRXArray<QRXField*>* args, QRXArray<int>* owned) {
  QRXString ref;
  short missing = 0;
  if (!fieldAttribute(s, e, "FieldRef", name, ref, missing)) return missing;
  QRXField* referenced = nullptr;
  Claim claim;
  const short rc = lookUpField(ref, args, owned, referenced, claim);
  // The status of the lookup is passed on unchanged, and field stays null.
  if (referenced == nullptr) return rc;
  // A new definition that builds on a computed field of the same name takes
  // it over; the result then forgets it, so it is released once.
  if (args == nullptr && referenced->isComputedFunction() && std::strcmp(referenced->getName(), name.c_str()) == 0) {
    // Both steps are needed: the result drops the field from its lists without deleting it, and
    // the claim then owns it until the new term does. If readCompFieldRef2 fails before making a
    // term, the claim frees it.
    releaseOwnField(referenced);
    claim.onLetGo(referenced);
  }
  return readCompFieldRef2(name, type, referenced, claim, field);
}

// Takes a field out of the lists of the result and does not delete it; the caller must already
// have a plan for who owns it next. The field may be absent from some of the lists, since it is
// either discrete or continuous.
void QRXDResult::releaseOwnField(QRXField* f) {
  QRXFieldReadIndex* index = fieldIndex();
  // Removes one entry and returns the position it had, or -1. It searches from the end, where the
  // most recently added fields are. Generic because the three lists hold pointers of different
  // types, which are cast to the base class for the comparison.
  auto drop = [f](auto* list) {
    if (list == nullptr) return -1;
    for (int32_t i = list->size() - 1; i >= 0; --i) {
      if (static_cast<QRXField*>((*list)[i]) == f) {
        list->removeAtPosition(i);
        return i;
      }
    }
    return -1;
  };
  drop(ownFields);
  const int32_t d = drop(discreteFields);
  // Indicators are matched to fields by position. With discrete fields A, B, C, removing B returns
  // 1, so indicator 1 goes too and C sits at 1 in both lists. Without this, C would be read with
  // B's indicator.
  if (d >= 0 && discreteIndicators != nullptr && d < discreteIndicators->size()) discreteIndicators->removeAtPosition(d);
  const int32_t c = drop(continuousFields);
  if (c >= 0 && continuousIndicators != nullptr && c < continuousIndicators->size()) {
    continuousIndicators->removeAtPosition(c);
  }
  // Told after the lists have changed, so that the index and the lists agree again.
  if (index != nullptr) index->released(f);
}

short QRXDResult::readCompFieldRef2(QRXString name, QRX_FieldType type, QRXField* referenced, Claim& claim,
                                    QRXField*& field) {
  // Four cases follow from the referenced field and the wanted type. A numeric field stays numeric
  // unless text is wanted, and is otherwise turned into text; a text field is read as numbers if
  // numbers are wanted, and otherwise stays text. An unknown type thus keeps the kind of the
  // referenced field.
  QRXArray<QRXField*> fields(nullptr, 2);
  fields.addAsLast(referenced);
  QRXArray<int> marks(0, 2);
  // The mark is 1 only if the claim is open, and it tells the term whether it owns the referenced
  // field. Without a claim the field stays with its present owner.
  marks.addAsLast(claim.wanted());
  short status = 0;
  // The term takes the referenced field over as it is made, when claimed.
  auto made = [&claim, &marks](QRXFieldDescr* term) {
    // The term is the argument of this call and so already exists when the claim is settled. If
    // making it throws, the claim still holds the field.
    if (marks[0] != 0) claim.taken();
    return term;
  };
  const QRX_FieldType rt = referenced->getFieldType();
  if (isNumericType(rt) && type != QRX_FT_CATEGORICAL) {
    std::unique_ptr<QRXFieldDescr> term(made(new QRXFunctionTerm<double>(status, "ref", &fields, &marks)));
    // The referenced field can still be read after a claim was settled, because the term that now
    // owns it is alive.
    std::unique_ptr<QRXArray<double>> values(referenced->getAllRealValues());
    QRXNumericField* nf = realField(name, rt, term.release(), values.get());
    // Given to the caller at once, so that its holder frees the field if one of the following
    // steps fails.
    field = nf;
    const QRXNumericField* from = static_cast<const QRXNumericField*>(referenced);
    // A plain reference means the same quantity as its source, so type, origin and unit of the
    // conversion are carried over. The cast rests on the isNumericType test above.
    nf->setConvType(QRXString(from->getConvTypeStr()));
    nf->setConvOrigin(from->getConvOriginStr());
    nf->setConvUnit(QRXString(from->getConvUnitStr()));
  } else if (isNumericType(rt)) {
    // The values of the new field are the texts of the numbers, converted the same way for the
    // range as the field itself delivers them.
    std::unique_ptr<QRXFieldDescr> term(made(new QRXFunctionTerm<char*>(status, "realToString", &fields, &marks)));
    const qrxfield::TextList texts(referenced->getAllStringValues(), qrxfield::deleteTexts);
    field = textField(name, term.release(), texts.get());
  } else if (type == QRX_FT_NUMERIC) {
    const qrxfield::TextList texts(referenced->getAllStringValues(), qrxfield::deleteTexts);
    // The known texts are converted before the term is made. One that is not a number ends the
    // read with error 2537 while the claim still holds the field. The texts 1 and 25 become the
    // range 1, 25; a text such as n/a refuses the whole reference.
    std::unique_ptr<QRXArray<double>> reals(texts != nullptr ? new QRXArray<double>(0.0, texts->size()) : nullptr);
    for (int32_t i = 0; texts != nullptr && i < texts->size(); ++i) {
      int ok = 0;
      const double v = QRXString((*texts)[i] != nullptr ? (*texts)[i] : "").asRealC(ok);
      if (!ok) return report(QRX_SEV_ERROR, 2537, (*texts)[i], name.c_str());
      reals->addAsLast(v);
    }
    std::unique_ptr<QRXFieldDescr> term(made(new QRXFunctionTerm<double>(status, "stringToReal", &fields, &marks)));
    // Built by hand and not through realField, because the range is set only when the referenced
    // field had a list of texts.
    QRXNumericField* nf = new QRXNumericField(name.c_str(), QRX_FT_DISCRETE_NUMERIC, nullptr);
    field = nf;
    nf->adoptFieldDescr(term.release());
    if (reals != nullptr) nf->setValueRange(reals.get(), nullptr, nullptr);
  } else {
    std::unique_ptr<QRXFieldDescr> term(made(new QRXFunctionTerm<char*>(status, "ref", &fields, &marks)));
    const qrxfield::TextList texts(referenced->getAllStringValues(), qrxfield::deleteTexts);
    field = textField(name, term.release(), texts.get());
  }
  // Done for all four cases, so that the labels of the values survive the change of type.
  copyDescriptions(referenced, field);
  return status;
}

template <class S>
short QRXDResult::deriveConstant(const S& s, typename S::Node e, QRXString name, QRX_FieldType type, QRXField*& field) {
  QRXString value;
  int valid = 1;
  QRXString description;
  const std::vector<typename S::Node> values = s.below(e, "Value");
  // A second Value is refused and named in the message, since a constant has one value.
  if (values.size() >= 2) return XWrongType(QRX_SEV_ERROR, values[1], "NULL");
  // A Value child takes precedence; the text content of the Constant is read only when there is
  // none.
  if (values.size() == 1) {
    s.attr(values[0], "value", value);
    QRXString property;
    // The value itself is kept and only the validity of the constant goes to 0, so the term refers
    // to a constant that counts as not valid. Any other property leaves it valid.
    if (s.attr(values[0], "property", property) && (property == "invalid" || property == "missing")) valid = 0;
    s.attr(values[0], "displayValue", description);
  } else {
    s.content(e, value);
  }
  short status = 0;
  if (type == QRX_FT_NUMERIC) {
    int ok = 0;
    const double v = value.asRealC(ok);
    // Applies to constants marked missing or invalid as well: for a numeric field their value must
    // still be a number.
    if (!ok) return report(QRX_SEV_ERROR, 2537, value.c_str(), name.c_str());
    // A constant has exactly one possible value, and this is the whole value range of the field.
    QRXArray<double> range(0.0, 2);
    range.addAsLast(v);
    std::unique_ptr<QRXNumericField> constant(new QRXNumericField(v));
    constant->setValidity(valid);
    field = realField(name, QRX_FT_DISCRETE_NUMERIC, constantTerm<double>(status, std::move(constant)), &range);
  } else {
    // Also the way for an unknown type. A constant 3 without a requested type therefore becomes
    // the text 3 and not a number.
    QRXArray<char*> range(nullptr, 2);
    range.addAsLast(const_cast<char*>(value.c_str()));
    std::unique_ptr<QRXCategoricalField> constant(new QRXCategoricalField(value.c_str()));
    constant->setValidity(valid);
    field = textField(name, constantTerm<char*>(status, std::move(constant)), &range);
  }
  if (!description.empty()) {
    QRXArray<char*> d(nullptr, 2);
    // The display text describes the single value of the range, hence a list with one entry at the
    // same position.
    d.addAsLast(const_cast<char*>(description.c_str()));
    field->setDescriptions(&d);
  }
  return status;
}

// --- normalisation and discretisation ----------------------------------------------------------

template <class S>
short QRXDResult::deriveNormContinuous(const S& s, typename S::Node e, QRXString name, QRX_FieldType type, QRXField*& field,
                                         const QRXArray<QRXField*>* args, QRXArray<int>* owned) {
  QRXString ref;
  short missing = 0;
  if (!fieldAttribute(s, e, "NormContinuous", name, ref, missing)) return missing;
  QRXField* referenced = nullptr;
  Claim claim;
  const short rc = lookUpField(ref, args, owned, referenced, claim);
  if (referenced == nullptr) return rc;
  // Must come before the term is made, because the field is cast to QRXNumericField there without
  // a further check.
  if (!referenced->isNumeric()) return report(QRX_SEV_ERROR, 2553, ref.c_str());
  // A normalised value is a number, so a request for text is an error and is not converted.
  if (type != QRX_FT_NUMERIC && type != QRX_FT_UNKNOWN) return report(QRX_SEV_ERROR, 2557, name.c_str());
  const std::vector<typename S::Node> points = s.below(e, "LinearNorm");
  // Two points are the least that define a line. One point alone is reported like a missing
  // LinearNorm.
  if (points.size() < 2) return XWrongType(QRX_SEV_ERROR, nullptr, "LinearNorm");
  QRXArray<double> origins(0.0, static_cast<int32_t>(points.size()));
  QRXArray<double> norms(0.0, static_cast<int32_t>(points.size()));
  for (typename S::Node p : points) {
    double orig = 0, norm = 0;
    if (!s.number(p, "orig", orig)) return report(QRX_SEV_ERROR, 2531, "orig", "LinearNorm");
    if (!s.number(p, "norm", norm)) return report(QRX_SEV_ERROR, 2531, "norm", "LinearNorm");
    // The lists stay parallel and in document order: the points 0 to 0 and 10 to 1 give the
    // origins 0, 10 and the norms 0, 1, which describe a line that maps 5 to 0.5.
    origins.addAsLast(orig);
    norms.addAsLast(norm);
  }
  short status = 0;
  // The term is held here until the field exists and takes it.
  std::unique_ptr<QRXNormTerm<double>> term(new QRXNormTerm<double>(
      status, QRXNormTerm<double>::QRX_NORM_PIECEWISE_LINEAR, static_cast<QRXNumericField*>(referenced), &origins,
      &norms, 0.0));
  claim.handTo(*term, referenced);
  // No value range is set, as the results of the line are continuous and cannot be listed.
  field = new QRXNumericField(name.c_str(), QRX_FT_CONTINUOUS, nullptr);
  field->adoptFieldDescr(term.release());
  return status;
}

template <class S>
short QRXDResult::deriveNormDiscrete(const S& s, typename S::Node e, QRXString name, QRX_FieldType type, QRXField*& field,
                                       const QRXArray<QRXField*>* args, QRXArray<int>* owned) {
  QRXString ref;
  short missing = 0;
  if (!fieldAttribute(s, e, "NormDiscrete", name, ref, missing)) return missing;
  // Indicator is the method when the attribute is missing; an unknown text is refused rather than
  // replaced by this default.
  QRXNormTerm<double>::QRXNormMethod method = QRXNormTerm<double>::QRX_NORM_INDICATOR;
  QRXString methodText;
  if (s.attr(e, "method", methodText)) {
    if (methodText == "thermometer") {
      method = QRXNormTerm<double>::QRX_NORM_THERMOMETER;
    } else if (methodText != "indicator") {
      // Shows the attribute with its value in the message, in the form it has in the document.
      const std::string given = std::string("method=\"") + methodText.c_str() + "\"";
      return report(QRX_SEV_ERROR, 2531, given.c_str(), "NormDiscrete");
    }
  }
  QRXString value;
  if (!s.attr(e, "value", value)) return report(QRX_SEV_ERROR, 2531, "value", "NormDiscrete");
  QRXField* referenced = nullptr;
  Claim claim;
  const short rc = lookUpField(ref, args, owned, referenced, claim);
  if (referenced == nullptr) return rc;
  if (type != QRX_FT_NUMERIC && type != QRX_FT_UNKNOWN) return report(QRX_SEV_ERROR, 2557, name.c_str());
  QRXArray<double> ones(0.0, 2);
  // One origin, the value of the element, is paired with the one norm 1.0.
  ones.addAsLast(1.0);
  short status = 0;
  std::unique_ptr<QRXNormTerm<double>> term;
  if (referenced->isNumeric()) {
    int ok = 0;
    const double v = value.asRealC(ok);
    // For a numeric field the value has to be a number too. The message names the referenced
    // field, whose type made the conversion necessary.
    if (!ok) return report(QRX_SEV_ERROR, 2537, value.c_str(), referenced->getName());
    QRXArray<double> origins(0.0, 2);
    origins.addAsLast(v);
    term.reset(
        new QRXNormTerm<double>(status, method, static_cast<QRXNumericField*>(referenced), &origins, &ones, 0.0));
  } else {
    // The list holds a pointer into value, which lives until the end of this function and so
    // outlasts the making of the term.
    QRXArray<char*> origins(nullptr, 2);
    origins.addAsLast(const_cast<char*>(value.c_str()));
    term.reset(
        new QRXNormTerm<double>(status, method, static_cast<QRXCategoricalField*>(referenced), &origins, &ones, 0.0));
  }
  QRXArray<double> range(0.0, 2);
  // The results are 0 and 1 by definition, so the range is fixed and does not depend on the data.
  range.addAsLast(0.0);
  range.addAsLast(1.0);
  // Placed after the last early return, so that an error in the value leaves the argument with its
  // former owner.
  claim.handTo(*term, referenced);
  field = realField(name, QRX_FT_DISCRETE_NUMERIC, term.release(), &range);
  return status;
}

template <class S>
short QRXDResult::deriveDiscretize(const S& s, typename S::Node e, QRXString name, QRX_FieldType type, QRXField*& field,
                                     const QRXArray<QRXField*>* args, QRXArray<int>* owned) {
  // The flags are kept apart from the texts because an empty default differs from none: without
  // the attribute the term gets a null pointer, otherwise the text, even if it is empty.
  QRXString defaultText, missingText;
  const bool hasDefault = s.attr(e, "defaultValue", defaultText);
  const bool hasMissing = s.attr(e, "mapMissingTo", missingText);
  QRXString ref;
  short missing = 0;
  if (!fieldAttribute(s, e, "Discretize", name, ref, missing)) return missing;
  QRXField* referenced = nullptr;
  Claim claim;
  const short rc = lookUpField(ref, args, owned, referenced, claim);
  if (referenced == nullptr) return rc;
  if (!referenced->isNumeric()) return report(QRX_SEV_ERROR, 2553, ref.c_str());
  const std::vector<typename S::Node> bins = s.below(e, "DiscretizeBin");
  if (bins.empty()) return XWrongType(QRX_SEV_ERROR, s.shownFirstChild(e), "DiscretizeBin");
  const int32_t n = static_cast<int32_t>(bins.size());
  // Intervals, results and validity are filled in step, one entry per bin. The term matches them
  // by position, so a bin must add to each of them or leave the function.
  QRXArray<QRXDInterval> intervals(QRXDInterval(), n);
  std::vector<std::string> texts;
  QRXArray<double> reals(cvNoLimit, n);
  QRXArray<int> validity(0, n);
  for (typename S::Node bin : bins) {
    QRXString binValue;
    if (!s.attr(bin, "binValue", binValue)) return report(QRX_SEV_ERROR, 2531, "binValue", "DiscretizeBin");
    typename S::Node shownBin = nullptr;
    typename S::Node first = s.binInterval(bin, shownBin);
    if (first == nullptr) return XWrongType(QRX_SEV_ERROR, shownBin, "Interval");
    QRXDInterval interval;
    const short ir = s.interval(*this, first, interval);
    if (ir < 0) return ir;
    intervals.addAsLast(interval);
    if (type == QRX_FT_NUMERIC) {
      int ok = 0;
      const double v = binValue.asRealC(ok);
      // A bin result that is not a number is only a warning. The bin keeps its place with validity
      // 0, which preserves the positions of the bins after it, and its number is left out of the
      // value range below.
      if (!ok) report(QRX_SEV_WARNING, 2537, binValue.c_str(), name.c_str());
      reals.addAsLast(v);
      validity.addAsLast(ok);
    } else {
      texts.push_back(binValue.c_str());
      validity.addAsLast(1);
    }
  }
  QRXNumericField* input = static_cast<QRXNumericField*>(referenced);
  const char* d = hasDefault ? defaultText.c_str() : nullptr;
  const char* m = hasMissing ? missingText.c_str() : nullptr;
  short status = 0;
  // A numeric field is made only on request. With an unknown type the bin values are taken as
  // text, even if they look like numbers.
  if (type == QRX_FT_NUMERIC) {
    std::unique_ptr<QRXDiscrTerm<double>> term(
        new QRXDiscrTerm<double>(status, input, d, m, &intervals, &reals, &validity));
    QRXArray<double> range(0.0, n + 2);
    for (int32_t i = 0; i < n; ++i) {
      // Collects distinct results in the order of the bins. The bins 1, 2, 1 with the default 0
      // give the range 1, 2, 0.
      if (validity[i] && !containsReal(range, reals[i])) range.addAsLast(reals[i]);
    }
    // Default and missing replacement can also come out of the term, so they belong to the range.
    // An absent one, or one that is not a number, is passed over without a message.
    for (const char* extra : {d, m}) {
      int ok = 0;
      const double v = extra != nullptr ? QRXString(extra).asRealC(ok) : 0.0;
      if (ok && !containsReal(range, v)) range.addAsLast(v);
    }
    claim.handTo(*term, referenced);
    field = realField(name, QRX_FT_DISCRETE_NUMERIC, term.release(), &range);
  } else {
    QRXArray<char*> binTexts(nullptr, n);
    // The pointers are taken only now that the vector has its final size. Taken while texts were
    // still being added, they could point to strings that had since been moved.
    for (std::string& t : texts) binTexts.addAsLast(&t[0]);
    std::unique_ptr<QRXDiscrTerm<char*>> term(
        new QRXDiscrTerm<char*>(status, input, d, m, &intervals, &binTexts, &validity));
    QRXArray<char*> range(nullptr, n + 2);
    for (int32_t i = 0; i < n; ++i) {
      if (!containsText(range, binTexts[i])) range.addAsLast(binTexts[i]);
    }
    // Here an empty text is a value like any other; only an absent attribute is left out.
    for (const char* extra : {d, m}) {
      if (extra != nullptr && !containsText(range, extra)) range.addAsLast(const_cast<char*>(extra));
    }
    claim.handTo(*term, referenced);
    field = textField(name, term.release(), &range);
  }
  return status;
}

// --- value mappings ------------------------------------------------------------------------------

template <class S>
short QRXDResult::deriveMapValues(const S& s, typename S::Node e, QRXString name, QRX_FieldType type, QRXField*& field,
                                    const QRXArray<QRXField*>* args, QRXArray<int>* owned) {
  QRXString outputColumn;
  if (!s.attr(e, "outputColumn", outputColumn)) {
    return report(QRX_SEV_ERROR, 2531, "outputColumn", "DerivedField", "MapValues");
  }
  QRXString defaultText, missingText;
  const bool hasDefault = s.attr(e, "defaultValue", defaultText);
  const bool hasMissing = s.attr(e, "mapMissingTo", missingText);
  const std::vector<typename S::Node> pairs = s.below(e, "FieldColumnPair");
  if (pairs.empty()) return XWrongType(QRX_SEV_ERROR, s.shownFirstChild(e), "FieldColumnPair");
  QRXArray<QRXField*> arguments(nullptr, static_cast<int32_t>(pairs.size()));
  // One claim per pair, at the same position. The vector gets its full size at once because a
  // claim can be neither copied nor moved, so it could not grow later.
  std::vector<Claim> claims(pairs.size());
  // Room for one more than the pairs: the output column follows the input columns, in columns and
  // in types alike.
  QRXArray<QRXString> columns(QRXString(), static_cast<int32_t>(pairs.size()) + 1);
  QRXArray<QRX_FieldType> types(QRX_FT_UNKNOWN, static_cast<int32_t>(pairs.size()) + 1);
  QRXString firstFieldName;
  for (size_t k = 0; k < pairs.size(); ++k) {
    QRXString fieldName, column;
    if (!s.attr(pairs[k], "field", fieldName)) return report(QRX_SEV_ERROR, 2531, "field", "FieldColumnPair");
    if (!s.attr(pairs[k], "column", column)) return report(QRX_SEV_ERROR, 2531, "column", "FieldColumnPair");
    QRXField* f = nullptr;
    // A pair with an unknown field ends the mapping, because a table without one of its input
    // columns cannot be looked up. Claims set up so far take nothing and end without effect.
    const short rc = lookUpField(fieldName, args, owned, f, claims[k]);
    if (f == nullptr) return rc;
    if (firstFieldName.empty()) firstFieldName = fieldName;
    arguments.addAsLast(f);
    // The table cells of a column get the type of the field they are compared with.
    types.addAsLast(f->getFieldType());
    columns.addAsLast(column);
  }
  // Anything that was not asked for as numeric is mapped to text.
  const QRX_FieldType outputType = type == QRX_FT_NUMERIC ? QRX_FT_NUMERIC : QRX_FT_CATEGORICAL;
  types.addAsLast(outputType);
  columns.addAsLast(outputColumn);
  // With several input fields there is no obvious name to borrow, so the name stays empty and
  // deriveDerivedField refuses the field.
  if (name.empty() && pairs.size() == 1) name = firstFieldName;
  typename S::Node shown = nullptr;
  typename S::Node table = s.inlineTable(e, shown);
  if (table == nullptr) return XWrongType(QRX_SEV_ERROR, shown, "InlineTable");
  const std::vector<typename S::Node> rows = s.below(table, "row");
  if (rows.empty()) return XWrongType(QRX_SEV_ERROR, s.shownFirstChild(table), "row");
  int32_t mstatus = 0;
  QRXMatrix<char*> matrix(mstatus, static_cast<int32_t>(rows.size()), columns.size(), nullptr, 0);
  // The table is as large as the document's rows: no room for it is
  // exhaustion.
  if (mstatus == QRX_MATRIX_NO_STORAGE) QRXMsg::newHandlerExtended();
  // The cursor takes the cell texts over once it is made; until then they
  // are ours.
  struct Cells {
    // Frees the texts copied so far when a row lacks a column and the function returns early. Rows
    // and columns of the matrix count from 1.
    QRXMatrix<char*>& matrix;
    bool ours;
    ~Cells() {
      for (int32_t r = 1; ours && r <= matrix.getNbRows(); ++r) {
        for (int32_t c = 1; c <= matrix.getNbColumns(); ++c) delete[] matrix.getValue(r, c);
      }
    }
  } cells{matrix, true};
  for (size_t r = 0; r < rows.size(); ++r) {
    for (int32_t c = 0; c < columns.size(); ++c) {
      QRXString text;
      // Every row must have a cell for each input column and for the output column; one gap
      // refuses the whole mapping.
      if (!s.cell(rows[r], columns[c], text)) return XWrongType(QRX_SEV_ERROR, s.shown(rows[r]), columns[c].c_str());
      // The matrix holds plain pointers, so each cell gets a copy of its own that does not depend
      // on the local text. The row and column numbers are shifted from 0-based to 1-based.
      matrix.setValue(static_cast<int32_t>(r) + 1, c + 1, qrxNewStr(text.c_str()));
    }
  }
  short status = 0;
  // Each takes over the one before, also when its status is negative.
  std::unique_ptr<QRXMatrixDataCursor> source(
      new QRXMatrixDataCursor(status, name, &columns, &types, matrix, QRX_CT_PLAIN));
  // Must come before the status is looked at: the cursor has the texts even if it reports a
  // failure, and freeing them here too would free them twice.
  cells.ours = false;
  if (status < 0) return status;
  // Leaves the input columns alone in the list, because the mapping takes the output column as a
  // separate argument.
  columns.removeAtPosition(columns.size() - 1);
  std::unique_ptr<QRXDValueMapping> mapping(new QRXDValueMapping(status, source.get(), &columns, outputColumn));
  // The mapping owns the cursor from here on, so the local holder lets go before the status is
  // tested.
  source.release();
  if (status < 0) return status;
  // Belongs to the mapping and is read below after the mapping has gone to the term, which keeps
  // it alive.
  const QRXField* valueField = mapping->getValueField();
  const char* d = hasDefault ? defaultText.c_str() : nullptr;
  const char* m = hasMissing ? missingText.c_str() : nullptr;
  if (outputType == QRX_FT_NUMERIC) {
    std::unique_ptr<QRXValueMappingTerm<double>> owner(
        new QRXValueMappingTerm<double>(status, mapping.get(), d, m, &arguments, nullptr));
    mapping.release();
    // The term was made without owning its arguments. Those that are claimed are handed over one
    // by one, and fields that belong to the result remain there.
    for (int32_t i = 0; i < arguments.size(); ++i) claims[static_cast<size_t>(i)].handTo(*owner, arguments[i]);
    std::unique_ptr<QRXArray<double>> values(valueField != nullptr ? valueField->getAllRealValues() : nullptr);
    QRXArray<double> range(0.0, 4);
    // Starts from the output values of the table; default and missing replacement are added behind
    // them if they are new.
    if (values != nullptr) range = *values;
    for (const char* extra : {d, m}) {
      int ok = 0;
      const double v = extra != nullptr ? QRXString(extra).asRealC(ok) : 0.0;
      if (ok && !containsReal(range, v)) range.addAsLast(v);
    }
    field = realField(name, QRX_FT_DISCRETE_NUMERIC, owner.release(), &range);
  } else {
    std::unique_ptr<QRXValueMappingTerm<char*>> owner(
        new QRXValueMappingTerm<char*>(status, mapping.get(), d, m, &arguments, nullptr));
    mapping.release();
    for (int32_t i = 0; i < arguments.size(); ++i) claims[static_cast<size_t>(i)].handTo(*owner, arguments[i]);
    const qrxfield::TextList values(valueField != nullptr ? valueField->getAllStringValues() : nullptr,
                                    qrxfield::deleteTexts);
    QRXArray<char*> range(nullptr, 4);
    // The range borrows the texts, whose holder lives until the field has been made.
    for (int32_t i = 0; values != nullptr && i < values->size(); ++i) range.addAsLast((*values)[i]);
    for (const char* extra : {d, m}) {
      if (extra != nullptr && !containsText(range, extra)) range.addAsLast(const_cast<char*>(extra));
    }
    field = textField(name, owner.release(), &range);
  }
  return status;
}

// --- function application --------------------------------------------------------------------------

namespace {

struct Parameters {
  // Names and requested types of a function's parameters, matched by position with the argument
  // expressions.
  QRXArray<QRXString> names{QRXString(), 2};
  QRXArray<QRX_FieldType> types{QRX_FT_UNKNOWN, 2};
};

// Turns the signature of a built-in function into the type to request for argument j. The last
// entry also serves for the arguments beyond it: with the signature number, text, the arguments 2
// and 3 are requested as text. An entry that allows both kinds asks for none, so the argument
// keeps its own type.
QRX_FieldType requestedBySignature(QRXArray<QRXExtendedFieldType*>* signature, int32_t j) {
  if (signature == nullptr || signature->size() == 0) return QRX_FT_UNKNOWN;
  const QRXExtendedFieldType* t = j < signature->size() ? (*signature)[j] : (*signature)[signature->size() - 1];
  const bool numbers = t->checkType(QRX_FDT_NUMERIC) != 0;
  const bool texts = t->checkType(QRX_FDT_STRING) != 0;
  return numbers && texts ? QRX_FT_UNKNOWN : numbers ? QRX_FT_NUMERIC : QRX_FT_CATEGORICAL;
}

// A field computed by a built-in function over all the arguments, which
// its term takes over.
QRXField* functionField(short& status, const QRXString& name, QRX_FieldType realType, bool real,
                        const char* function, ArgumentFields& arguments) {
  // A list of ones, as the term of a built-in function owns each of its arguments.
  QRXArray<int> all(1, arguments.fields.size());
  for (int32_t i = 0; i < arguments.fields.size(); ++i) all.addAsLast(1);
  QRXFieldDescr* term = nullptr;
  if (real) {
    term = new QRXFunctionTerm<double>(status, function, &arguments.fields, &all);
  } else {
    term = new QRXFunctionTerm<char*>(status, function, &arguments.fields, &all);
  }
  // Set as soon as the term exists and before the field is made. If making the field fails, the
  // term is freed together with the arguments, and the list must not free them again.
  arguments.allTaken = true;
  if (real) return realField(name, realType, term, nullptr);
  return textField(name, term, nullptr);
}

}  // namespace

template <class S>
short QRXDResult::deriveApply(const S& s, typename S::Node e, QRXString name, QRX_FieldType type, QRXField*& field,
                                const QRXArray<QRXField*>* args, QRXArray<int>* owned) {
  // Apply has no field attribute from which a name could be borrowed, so an empty name is an error
  // at once.
  if (name.empty()) return report(QRX_SEV_ERROR, 2170, s.found(e).c_str());
  QRXString function;
  if (!s.attr(e, "function", function)) return report(QRX_SEV_ERROR, 2531, "function", "DerivedField", "Apply");
  // Nested Apply elements and DefineFunction bodies recurse: a function that
  // calls itself, or too deep a nesting, is refused instead of recursing
  // without end.
  if (mvExpressionDepth >= cvMaxExpressionDepth) {
    return report(QRX_SEV_ERROR, 2564, std::to_string(cvMaxExpressionDepth).c_str());
  }
  // Counts the Apply elements being read at the moment and steps back on every way out. With a
  // limit of 64, the sixty-fifth Apply inside one another finds the depth at 64 and is refused.
  struct DepthGuard {
    int32_t& depth;
    explicit DepthGuard(int32_t& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
  } guard(mvExpressionDepth);

  // Built-in functions are looked up first, in a real and a text version. A DefineFunction is
  // consulted only if neither exists, so it cannot replace a built-in one of the same name.
  QRXFunction<double>* real = QRXFunction<double>::get(function.c_str());
  QRXFunction<char*>* text = QRXFunction<char*>::get(function.c_str());
  // When both versions exist the requested type decides, and an unknown type goes to the text
  // version.
  if (real != nullptr && text != nullptr) {
    if (type == QRX_FT_NUMERIC) {
      text = nullptr;
    } else {
      real = nullptr;
    }
  }
  Parameters params;
  QRX_FieldType resultType = QRX_FT_UNKNOWN;
  typename S::Node defineFunction = nullptr;
  int32_t nbParams = 0;
  QRXArray<QRXExtendedFieldType*>* signature = nullptr;
  if (real != nullptr || text != nullptr) {
    nbParams = real != nullptr ? real->getNbOfArguments() : text->getNbOfArguments();
    signature = real != nullptr ? real->getSignature() : text->getSignature();
    resultType = real != nullptr ? QRX_FT_NUMERIC : QRX_FT_CATEGORICAL;
  } else {
    const short rc = deriveDefineFunction(s, e, function, defineFunction, resultType, params.names, params.types);
    if (rc < 0) return rc;
    nbParams = params.names.size();
  }
  // The argument expressions.
  const std::vector<typename S::Node> elements = s.arguments(e);
  if (defineFunction == nullptr) {
    // A built-in function that states 0 arguments takes as many as the Apply has.
    if (nbParams == 0) nbParams = static_cast<int32_t>(elements.size());
    for (int32_t j = 0; j < nbParams; ++j) {
      // Arguments need names, because an Apply among them refuses an empty one. The function f
      // gets f_P0, f_P1 and so on.
      params.names.addAsLast(QRXString((std::string(function.c_str()) + "_P" + std::to_string(j)).c_str()));
      params.types.addAsLast(requestedBySignature(signature, j));
    }
  }
  // The result of a function is not converted: a numeric field needs a function that gives
  // numbers, and a text field one that gives texts. The message number depends on which of the two
  // was wanted.
  if (type != resultType && type != QRX_FT_UNKNOWN) {
    return report(QRX_SEV_ERROR, type == QRX_FT_NUMERIC ? 2560 : 2561, function.c_str());
  }
  ArgumentFields arguments(std::max<int32_t>(nbParams, 2));
  for (size_t k = 0; k < elements.size(); ++k) {
    MadeField argument;
    // The arguments are read with the lists of the surrounding function, so inside a body they can
    // refer to its parameters. The new list applies to the body alone.
    const short rc = deriveCompField(s, elements[k], params.names[static_cast<int32_t>(k)],
                                     params.types[static_cast<int32_t>(k)], argument.field, args, owned);
    if (rc < 0) return rc;
    arguments.add(argument);
  }
  if (arguments.fields.size() != nbParams) {
    return report(QRX_SEV_ERROR, 2562, function.c_str(), std::to_string(nbParams).c_str(),
                  std::to_string(arguments.fields.size()).c_str());
  }
  short status = 0;
  if (defineFunction == nullptr) {
    // A built-in function needs no body: its term works directly on the arguments and takes them
    // all.
    field = functionField(status, name, QRX_FT_DISCRETE_NUMERIC, real != nullptr, function.c_str(), arguments);
    return status;
  }
  // The body reads the arguments as its parameters; each belongs to the
  // first term that uses it, and the unused ones go with the list.
  typename S::Node body = s.expressionOf(defineFunction);
  if (body == nullptr) return XWrongType(QRX_SEV_ERROR, nullptr, "Constant");
  // The function counts as being expanded only from here, after its arguments have been read. An
  // argument of f may therefore apply f again, while the body of f may not.
  const Expansion expansion(mvExpanding, function.c_str());
  // The body takes the name of the Apply and the result type of the function. When it returns, the
  // arguments that no term took are freed with the list.
  return deriveCompField(s, body, name, resultType, field, &arguments.fields, &arguments.taken);
}

template <class S>
short QRXDResult::deriveDefineFunction(const S& s, typename S::Node from, const QRXString& function, typename S::Node& found,
                                             QRX_FieldType& resultType, QRXArray<QRXString>& names,
                                             QRXArray<QRX_FieldType>& types) {
  found = nullptr;
  for (typename S::Node d : s.defineFunctions(from)) {
    QRXString n;
    // The first function with the name wins; later ones of the same name are not looked at.
    if (s.attr(d, "name", n) && n == function) {
      found = d;
      break;
    }
  }
  if (found == nullptr) return report(QRX_SEV_ERROR, 2559, function.c_str());
  // The name is on the list as long as its body is being read, so this finds both direct recursion
  // and recursion through other functions.
  if (std::find(mvExpanding.begin(), mvExpanding.end(), std::string(function.c_str())) != mvExpanding.end()) {
    return report(QRX_SEV_ERROR, 2563, function.c_str());
  }
  QRXString optype;
  // Both spellings of the attribute are accepted, here and for the parameters. The second is asked
  // for only when the first is missing.
  if (!s.attr(found, "optype", optype) && !s.attr(found, "opType", optype)) {
    return report(QRX_SEV_ERROR, 2531, "optype", "DefineFunction", function.c_str());
  }
  // Whatever is not continuous counts as text, which includes an optype that is not known; it is
  // not refused here as it is for a DerivedField.
  resultType = optype == "continuous" ? QRX_FT_NUMERIC : QRX_FT_CATEGORICAL;
  const std::vector<typename S::Node> parameters = s.below(found, "ParameterField");
  if (parameters.empty()) return XWrongType(QRX_SEV_ERROR, nullptr, "ParameterField");
  for (typename S::Node p : parameters) {
    QRXString pname, ptype;
    if (!s.attr(p, "name", pname)) return report(QRX_SEV_ERROR, 2531, "name", "ParameterField");
    if (!s.attr(p, "optype", ptype) && !s.attr(p, "opType", ptype)) {
      return report(QRX_SEV_ERROR, 2531, "optype", "ParameterField", pname.c_str());
    }
    // Name and type are added together, so parameter k, argument k and type k stay in step for the
    // caller.
    names.addAsLast(pname);
    types.addAsLast(ptype == "continuous" ? QRX_FT_NUMERIC : QRX_FT_CATEGORICAL);
  }
  return 0;
}

// --- SAS format fields --------------------------------------------------------------------

template <class S>
short QRXDResult::deriveSASFormat(const S& s, typename S::Node e, QRXField* field, QRX_FieldType type, QRXField*& formatted) {
  // Builds a second field over an existing one that shows its values through a format, which is
  // either a built-in function or, as a user format, a DefineFunction with one parameter.
  QRXString format, userFormat;
  s.attr(e, "x-SASformat", format);
  s.attr(e, "x-SASuserformat", userFormat);
  // A named format wins, and the user format is ignored when both are given.
  if (!format.empty()) userFormat = QRXString("");
  // 1 tells the caller that there is nothing to format; formatted is left as it was.
  if (format.empty() && userFormat.empty()) return 1;
  const QRXString name(field->getName());
  QRXFunction<double>* real = nullptr;
  QRXFunction<char*>* text = nullptr;
  if (!format.empty()) {
    real = QRXFunction<double>::get(format.c_str());
    text = QRXFunction<char*>::get(format.c_str());
    if (real != nullptr && text != nullptr) {
      if (type == QRX_FT_NUMERIC) {
        text = nullptr;
      } else {
        real = nullptr;
      }
    }
  }
  Parameters params;
  QRX_FieldType resultType = QRX_FT_CATEGORICAL;
  typename S::Node defineFunction = nullptr;
  QRXString function = format;
  int32_t nbParams = 0;
  if (real != nullptr || text != nullptr) {
    nbParams = real != nullptr ? real->getNbOfArguments() : text->getNbOfArguments();
    // A function that accepts any number of arguments is used with one, the field itself.
    if (nbParams == 0) nbParams = 1;
    QRXArray<QRXExtendedFieldType*>* signature = real != nullptr ? real->getSignature() : text->getSignature();
    resultType = real != nullptr ? QRX_FT_NUMERIC : QRX_FT_CATEGORICAL;
    for (int32_t j = 0; j < nbParams; ++j) {
      params.names.addAsLast(QRXString((std::string(function.c_str()) + "_P" + std::to_string(j)).c_str()));
      params.types.addAsLast(requestedBySignature(signature, j));
    }
  } else if (!userFormat.empty()) {
    function = userFormat;
    const short rc = deriveDefineFunction(s, e, function, defineFunction, resultType, params.names, params.types);
    if (rc < 0) return rc;
    nbParams = params.names.size();
  } else {
    // A plain format has to be a built-in function. DefineFunctions are searched for user formats
    // only.
    return report(QRX_SEV_ERROR, 2559, format.c_str());
  }
  if (type != resultType && type != QRX_FT_UNKNOWN) {
    return report(QRX_SEV_ERROR, type == QRX_FT_NUMERIC ? 2560 : 2561, function.c_str());
  }
  MadeField reference;
  Claim none;
  // The empty claim wants nothing, so the term refers to the field and leaves it with its owner.
  // The reference carries the name of the first parameter, under which the body looks it up; there
  // is at least one parameter on either way to this point.
  short status = readCompFieldRef2(params.names[0], params.types[0], field, none, reference.field);
  if (status < 0) return status;
  // The reference was not made through deriveCompField, which would otherwise have set this mark.
  reference.field->setComputedFunction();
  // The format gets the one value of the field, so a function with two or more parameters is
  // refused.
  if (nbParams != 1) return report(QRX_SEV_ERROR, 2562, function.c_str(), std::to_string(nbParams).c_str(), "1");
  ArgumentFields arguments(2);
  arguments.add(reference);
  if (defineFunction == nullptr) {
    status = 0;
    formatted = functionField(status, name, QRX_FT_NUMERIC, real != nullptr, function.c_str(), arguments);
  } else {
    typename S::Node body = s.expressionOf(defineFunction);
    if (body == nullptr) return XWrongType(QRX_SEV_ERROR, nullptr, "Constant");
    // Guards the body against applying the user format again, as in deriveApply.
    const Expansion expansion(mvExpanding, function.c_str());
    status = deriveCompField(s, body, name, resultType, formatted, &arguments.fields, &arguments.taken);
  }
  // Needed for the built-in case, where no call of deriveCompField has set the mark.
  if (formatted != nullptr) formatted->setComputedFunction();
  return status;
}

// --- the readers of either form --------------------------------------------------------------

short QRXDResult::readTransfoDictionary(QRXDOMDocument& doc, const DOMElement* dictionary) {
  // The derive templates are defined in this source file, so they are instantiated by the calls
  // below. A new public reader for either form has to be added here to have them available.
  return deriveTransfoDictionary(DomDerivedSource{doc}, dictionary);
}

short QRXDResult::readDerivedField(QRXDOMDocument& doc, const DOMElement* derived, const char* name) {
  return deriveDerivedField(DomDerivedSource{doc}, derived, name);
}

short QRXDResult::readCompField(QRXDOMDocument& doc, const DOMElement* e, QRXString name, QRX_FieldType type,
                                QRXField*& field, const QRXArray<QRXField*>* args, QRXArray<int>* owned) {
  return deriveCompField(DomDerivedSource{doc}, e, name, type, field, args, owned);
}

// The argument list is accepted so that the signature matches the other readers, and is not used:
// a constant refers to no field.
short QRXDResult::readCompFieldConstant(QRXDOMDocument& doc, const DOMElement* e, QRXString name, QRX_FieldType type,
                                        QRXField*& field, const QRXArray<QRXField*>*, QRXArray<int>*) {
  return deriveConstant(DomDerivedSource{doc}, e, name, type, field);
}

short QRXDResult::readCompFieldRef(QRXDOMDocument& doc, const DOMElement* e, QRXString name, QRX_FieldType type,
                                   QRXField*& field, const QRXArray<QRXField*>* args, QRXArray<int>* owned) {
  return deriveFieldRef(DomDerivedSource{doc}, e, name, type, field, args, owned);
}

short QRXDResult::readCompFieldNormCont(QRXDOMDocument& doc, const DOMElement* e, QRXString name, QRX_FieldType type,
                                        QRXField*& field, const QRXArray<QRXField*>* args, QRXArray<int>* owned) {
  return deriveNormContinuous(DomDerivedSource{doc}, e, name, type, field, args, owned);
}

short QRXDResult::readCompFieldNormDiscr(QRXDOMDocument& doc, const DOMElement* e, QRXString name,
                                         QRX_FieldType type, QRXField*& field, const QRXArray<QRXField*>* args,
                                         QRXArray<int>* owned) {
  return deriveNormDiscrete(DomDerivedSource{doc}, e, name, type, field, args, owned);
}

short QRXDResult::readCompFieldDiscretize(QRXDOMDocument& doc, const DOMElement* e, QRXString name,
                                          QRX_FieldType type, QRXField*& field, const QRXArray<QRXField*>* args,
                                          QRXArray<int>* owned) {
  return deriveDiscretize(DomDerivedSource{doc}, e, name, type, field, args, owned);
}

short QRXDResult::readCompFieldMapValues(QRXDOMDocument& doc, const DOMElement* e, QRXString name,
                                         QRX_FieldType type, QRXField*& field, const QRXArray<QRXField*>* args,
                                         QRXArray<int>* owned) {
  return deriveMapValues(DomDerivedSource{doc}, e, name, type, field, args, owned);
}

short QRXDResult::readCompFieldApply(QRXDOMDocument& doc, const DOMElement* e, QRXString name, QRX_FieldType type,
                                     QRXField*& field, const QRXArray<QRXField*>* args, QRXArray<int>* owned) {
  return deriveApply(DomDerivedSource{doc}, e, name, type, field, args, owned);
}

short QRXDResult::readCompFieldSASFormat(QRXDOMDocument& doc, const DOMElement* e, QRXField* field,
                                         QRX_FieldType type, QRXField*& formatted) {
  // Offered for the DOM alone; the object model's attribute list does not contain the two format
  // attributes.
  return deriveSASFormat(DomDerivedSource{doc}, e, field, type, formatted);
}

short QRXDResult::readTransfoDictionary(const qrxgPMML::QRXGTransformationDictionary* dictionary) {
  // The source for the object model has no state, since its elements lead to their children and to
  // the root by themselves.
  return deriveTransfoDictionary(ObjectModelDerivedSource{}, dictionary);
}

short QRXDResult::readDerivedField(const qrxgPMML::QRXGDerivedField* derived, const char* name) {
  return deriveDerivedField(ObjectModelDerivedSource{}, derived, name);
}

short QRXDResult::readCompField(const QRXXMLElement* e, QRXString name, QRX_FieldType type, QRXField*& field,
                                const QRXArray<QRXField*>* args, QRXArray<int>* owned) {
  return deriveCompField(ObjectModelDerivedSource{}, e, name, type, field, args, owned);
}
