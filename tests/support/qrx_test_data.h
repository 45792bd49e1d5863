// Where the tests find their data files. The path lives in one translation
// unit, so the other test sources compile alike in every checkout (and share
// the compiler cache).
#ifndef QRX_TEST_DATA_H
#define QRX_TEST_DATA_H

const char* qrxTestDataDir();

#endif
