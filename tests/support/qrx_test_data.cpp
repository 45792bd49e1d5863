/*
 * Hands out the path the build supplies as the QRX_TEST_DATA_PATH macro.
 */
#include "qrx_test_data.h"

const char* qrxTestDataDir() { return QRX_TEST_DATA_PATH; }
