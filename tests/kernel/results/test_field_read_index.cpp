// The field index of a derived-field read against the searches it stands
// for: the last owned field of a name, and a field's first place in its
// typed list, after fields are appended (some more than once, under names
// that repeat) and released from anywhere in the lists.
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXArray.h"
#include "QRXFieldReadIndex.h"
#include "QRXNumericField.h"

namespace {

// The searches as a pass over the lists makes them.
QRXField* lastNamedIn(const QRXArray<QRXField*>& list, const std::string& name) {
  for (int32_t i = list.size() - 1; i >= 0; --i) {
    if (list[i] != nullptr && name == list[i]->getName()) return list[i];
  }
  return nullptr;
}

template <class F>
int32_t firstPlaceIn(const QRXArray<F*>& list, const QRXField* field) {
  for (int32_t i = 0; i < list.size(); ++i) {
    if (static_cast<const QRXField*>(list[i]) == field) return i;
  }
  return -1;
}

template <class F>
void dropLast(QRXArray<F*>& list, const QRXField* field) {
  for (int32_t i = list.size() - 1; i >= 0; --i) {
    if (static_cast<const QRXField*>(list[i]) != field) continue;
    list.removeAtPosition(i);
    return;
  }
}

class FieldReadIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* names[] = {"a", "b", "c", "a", "b", "a", "d", "", "c", "a", "e", "b"};
    for (const char* n : names) pool.emplace_back(new QRXNumericField(n, QRX_FT_CONTINUOUS, nullptr));
  }
  // Every field's place and every name as the index and the lists give them.
  void expectSame(const QRXFieldReadIndex& index, const std::string& step) {
    ASSERT_TRUE(index.describes(&own, &discrete, &continuous)) << step;
    for (const auto& f : pool) {
      EXPECT_EQ(firstPlaceIn(discrete, f.get()), index.position(f.get(), true)) << step << " " << f->getName();
      EXPECT_EQ(firstPlaceIn(continuous, f.get()), index.position(f.get(), false)) << step << " " << f->getName();
    }
    for (const char* n : {"a", "b", "c", "d", "e", "", "none"}) {
      EXPECT_EQ(lastNamedIn(own, n), index.lastOwned(n)) << step << " name '" << n << "'";
    }
    EXPECT_EQ(nullptr, index.lastOwned(nullptr));
    EXPECT_EQ(-1, index.position(nullptr, true));
  }
  void append(QRXFieldReadIndex& index, QRXField* f, bool toDiscrete) {
    own.addAsLast(f);
    if (toDiscrete) {
      discrete.addAsLast(f);
    } else {
      continuous.addAsLast(static_cast<QRXNumericField*>(f));
    }
    index.appended(f, toDiscrete);
  }
  void release(QRXFieldReadIndex& index, QRXField* f) {
    dropLast(own, f);
    dropLast(discrete, f);
    dropLast(continuous, f);
    index.released(f);
  }

  std::vector<std::unique_ptr<QRXNumericField>> pool;
  QRXArray<QRXField*> own{nullptr, 4};
  QRXArray<QRXField*> discrete{nullptr, 4};
  QRXArray<QRXNumericField*> continuous{nullptr, 4};
};

TEST_F(FieldReadIndexTest, answersAsTheSearchesAfterEveryChange) {
  // Lists the index starts from: a null entry takes a place, a field listed
  // twice is found at its first place.
  own.addAsLast(pool[0].get());
  own.addAsLast(pool[1].get());
  own.addAsLast(pool[3].get());
  discrete.addAsLast(nullptr);
  discrete.addAsLast(pool[1].get());
  continuous.addAsLast(pool[0].get());
  continuous.addAsLast(pool[3].get());
  continuous.addAsLast(pool[0].get());
  QRXFieldReadIndex index(&own, &discrete, &continuous);
  expectSame(index, "built");
  EXPECT_EQ(pool[3].get(), index.lastOwned("a"));
  EXPECT_EQ(1, index.position(pool[1].get(), true));

  // Steps chosen by hand first: the last "a" released falls back on the one
  // before, a release from the middle moves the later places down by one.
  release(index, pool[3].get());
  expectSame(index, "last a released");
  EXPECT_EQ(pool[0].get(), index.lastOwned("a"));
  append(index, pool[5].get(), false);
  append(index, pool[9].get(), true);
  release(index, pool[5].get());
  expectSame(index, "a released under a later a");
  release(index, pool[9].get());
  expectSame(index, "every later a released");
  EXPECT_EQ(pool[0].get(), index.lastOwned("a"));
  release(index, pool[0].get());
  expectSame(index, "a listed twice, released once");
  EXPECT_EQ(nullptr, index.lastOwned("a"));
  EXPECT_EQ(0, index.position(pool[0].get(), false));

  // Then many steps at random.
  std::mt19937 random(20261228);
  for (int step = 0; step < 3000; ++step) {
    QRXField* f = pool[random() % pool.size()].get();
    if (random() % 5 < 3) {
      append(index, f, random() % 2 == 0);
    } else {
      release(index, f);
    }
    expectSame(index, "step " + std::to_string(step));
    if (HasFatalFailure() || HasNonfatalFailure()) return;
  }
}

TEST_F(FieldReadIndexTest, noticesListsChangedBehindIt) {
  own.addAsLast(pool[0].get());
  continuous.addAsLast(pool[0].get());
  const QRXFieldReadIndex index(&own, &discrete, &continuous);
  EXPECT_TRUE(index.describes(&own, &discrete, &continuous));
  continuous.addAsLast(pool[1].get());
  EXPECT_FALSE(index.describes(&own, &discrete, &continuous));
  continuous.removeAtPosition(1);
  EXPECT_TRUE(index.describes(&own, &discrete, &continuous));
  QRXArray<QRXField*> other(nullptr, 2);
  other.addAsLast(pool[0].get());
  EXPECT_FALSE(index.describes(&other, &discrete, &continuous));
  EXPECT_FALSE(index.describes(nullptr, &discrete, &continuous));
}

}  // namespace
