/*
 * Gives the base descriptor neutral answers, so that a derived class overrides only what it knows.
 * The two derived descriptors here keep their width in the base's mvFieldWidth, where fieldWidth()
 * finds it.
 */
#include "QRXFieldDescr.h"

QRXFieldDescr::~QRXFieldDescr() {}

QRX_FieldDescrType QRXFieldDescr::fieldDescrType() const { return QRX_FDESCR_PLAIN; }
const char* QRXFieldDescr::getName() const { return nullptr; }
const char* QRXFieldDescr::getType() const { return nullptr; }
short QRXFieldDescr::getFCType() const { return 0; }
short QRXFieldDescr::getFSqlType() const { return 0; }
short QRXFieldDescr::getLength() const { return 0; }
short QRXFieldDescr::getScale() const { return 0; }
char QRXFieldDescr::getNullInd() const { return '0'; }
const char* QRXFieldDescr::getUdt() const { return nullptr; }
const char* QRXFieldDescr::getUdtSchema() const { return nullptr; }

// The argument is left as it was, so a caller must not use it after an answer of 0.
int QRXFieldDescr::eval(double& /*value*/, QRX_ComputationState /*state*/) { return 0; }
int QRXFieldDescr::eval(char*& /*value*/, QRX_ComputationState /*state*/) { return 0; }
QRXArray<QRXField*>* QRXFieldDescr::getAllFields() const { return nullptr; }
QRXArray<QRXField*>* QRXFieldDescr::getReferencedFields() const { return nullptr; }

QRXOutputFieldDescr::QRXOutputFieldDescr(int32_t width) { mvFieldWidth = width > 0 ? width : 10; }

QRX_FieldDescrType QRXOutputFieldDescr::fieldDescrType() const { return QRX_FDESCR_OUTPUT; }

// The width is stored as given, without the fallback to 10 that QRXOutputFieldDescr applies.
QRXMatrixFieldDescr::QRXMatrixFieldDescr(int32_t width, int32_t column) : mvColumn(column) {
  mvFieldWidth = width;
}
