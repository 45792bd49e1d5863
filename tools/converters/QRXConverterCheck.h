// The checks that the import of a converted model's kind makes, run by the
// converter programs on the file they wrote before it replaces the output:
// the document read as a stored model, its PMML version and model type for
// the import's mining function, and a test open of the model (but for
// association models). A converter whose output fails them exits with 2 and
// the import's message, so a file it leaves is one the import takes.
//
// Thread safety: the calling thread's message instance.
#ifndef QRX_CONVERTER_CHECK_H
#define QRX_CONVERTER_CHECK_H

// function: the QRX_MF_* value of the import. 0 (or 1) when the file
// passes, else the negative status after the message.
short qrxCheckConvertedFile(const char* pmmlFile, int function);

#endif
