// The fields of a result while a reader adds derived fields one after the
// other (internal to the results folder): by name, the last field of the
// name in the owned list, as findFieldByName finds it there; by field, its
// first position in the discrete or the continuous list, as findIndexOfField
// finds it. A derived field changes the lists in two ways only, appended at
// the end or released from them, and both are entered here, so that n
// derived fields cost time linear in n instead of a search of every list per
// reference.
#ifndef QRX_FIELD_READ_INDEX_H
#define QRX_FIELD_READ_INDEX_H

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "QRXArray.h"
#include "QRXField.h"
#include "QRXNumericField.h"
#include "qrxexport.h"

class QRX_EXPORT QRXFieldReadIndex {
 public:
  QRXFieldReadIndex(const QRXArray<QRXField*>* own, const QRXArray<QRXField*>* discrete,
                    const QRXArray<QRXNumericField*>* continuous);
  QRXFieldReadIndex(const QRXFieldReadIndex&) = delete;
  QRXFieldReadIndex& operator=(const QRXFieldReadIndex&) = delete;

  // False once the lists are other arrays or of other sizes than entered:
  // something else changed them, and the index is built again.
  bool describes(const QRXArray<QRXField*>* own, const QRXArray<QRXField*>* discrete,
                 const QRXArray<QRXNumericField*>* continuous) const;

  // The last owned field of the name, or null.
  QRXField* lastOwned(const char* name) const;
  // The first position in the list, or -1.
  int32_t position(const QRXField* field, bool discrete) const {
    return (discrete ? mvDiscrete : mvContinuous).first(field);
  }

  // The field was appended to the owned list and to one of the typed ones.
  void appended(QRXField* field, bool discrete);
  // The field left the owned list and each typed list at its last place.
  void released(QRXField* field);

 private:
  // The positions of one list's entries: each entry keeps the slot it was
  // appended at, and a count tree over the slots still taken gives the
  // entries before a slot in O(log n), however many were released.
  class Positions {
   public:
    void reserve(int32_t n);
    // The slot the entry takes.
    size_t append(const QRXField* field);
    // Releases the last entry of the field: its slot, or -1 when there is none.
    int64_t releaseLast(const QRXField* field);
    int32_t first(const QRXField* field) const;
    int32_t size() const { return mvTaken; }

   private:
    void add(size_t slot, int32_t delta);
    int32_t before(size_t slot) const;

    std::vector<int32_t> mvTree;  // counts of taken slots, 1-based
    // The first slot of each field, and the later ones of a field listed
    // more than once (rare: one table entry per field otherwise).
    std::unordered_map<const QRXField*, size_t> mvFirst;
    std::unordered_map<const QRXField*, std::vector<size_t>> mvLater;
    int32_t mvTaken = 0;
  };

  // An owned entry: its field and the slot of the entry before it of the
  // same name (-1 for none).
  struct Owned {
    QRXField* field;
    int64_t earlier;
    bool taken;
  };
  void own(QRXField* field);

  const QRXArray<QRXField*>* mvOwnList;
  const QRXArray<QRXField*>* mvDiscreteList;
  const QRXArray<QRXNumericField*>* mvContinuousList;
  // The owned entries by slot, and per name the slot of its last taken
  // entry (fields without a name are not found by name and not kept).
  std::vector<Owned> mvOwned;
  std::unordered_map<std::string, int64_t> mvLastNamed;
  Positions mvOwn;
  Positions mvDiscrete;
  Positions mvContinuous;
};

#endif
