// The parameter and argument lists of the exported entry points: every
// argument is a pointer, so an entry point of n arguments is written
// QRXX_PARAMS_n and passes them on as QRXX_ARGS_n.
#ifndef QRX_MODELING_ARGS_H
#define QRX_MODELING_ARGS_H

// The two lists of one number belong together: same names, same order, same count. The position is
// what carries the meaning, since locate finds each area by its index alone; two names swapped in
// an ARGS list would still compile, as each is a void pointer, and would hand over the wrong
// areas.
#define QRXX_PARAMS_8 void* a0, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6, void* a7
// The list stands without parentheses on purpose. Its commas have to stay separators, so that it
// can fill a call's argument list or a braced initializer; in parentheses it would be a comma
// expression worth only its last pointer.
#define QRXX_ARGS_8 a0, a1, a2, a3, a4, a5, a6, a7
// In the layout that locate reads, one plain input with a plain result takes 8 arguments: the
// input, the result, 2 indicators, the SQLSTATE, the function name, the specific name and the
// message. The dbinfo block makes it 9.
#define QRXX_PARAMS_9 void* a0, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6, \
    void* a7, void* a8
#define QRXX_ARGS_9 a0, a1, a2, a3, a4, a5, a6, a7, a8
// A backslash must be the last character of its line. A line comment inside a definition would
// swallow the lines joined to it, so remarks belong between the macros.
#define QRXX_PARAMS_10 void* a0, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6, \
    void* a7, void* a8, void* a9
#define QRXX_ARGS_10 a0, a1, a2, a3, a4, a5, a6, a7, a8, a9
// A document counts one more than a plain value, because it has two indicators. One document in
// and one out with dbinfo make 11, as for udf_genDataSpec.
#define QRXX_PARAMS_11 void* a0, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6, \
    void* a7, void* a8, void* a9, void* a10
#define QRXX_ARGS_11 a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10
#define QRXX_PARAMS_12 void* a0, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6, \
    void* a7, void* a8, void* a9, void* a10, void* a11
#define QRXX_ARGS_12 a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11
// Each further plain input adds two arguments, its value and its indicator: 11 becomes 13 for
// udf_setColumns.
#define QRXX_PARAMS_13 void* a0, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6, \
    void* a7, void* a8, void* a9, void* a10, void* a11, void* a12
#define QRXX_ARGS_13 a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12
#define QRXX_PARAMS_14 void* a0, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6, \
    void* a7, void* a8, void* a9, void* a10, void* a11, void* a12, void* a13
#define QRXX_ARGS_14 a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13
// Three inputs, the first a document, with a document result and dbinfo: 3 + 1 + 6 + 4 + 1 = 15,
// as for udf_setFldAlias.
#define QRXX_PARAMS_15 void* a0, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6, \
    void* a7, void* a8, void* a9, void* a10, void* a11, void* a12, void* a13, void* a14
#define QRXX_ARGS_15 a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14
// The break between the type and a15 does no harm, since the lines are joined before the
// preprocessor splits them into tokens.
#define QRXX_PARAMS_16 void* a0, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6, \
    void* a7, void* a8, void* a9, void* a10, void* a11, void* a12, void* a13, void* a14, void* \
    a15
#define QRXX_ARGS_16 a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15
#define QRXX_PARAMS_17 void* a0, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6, \
    void* a7, void* a8, void* a9, void* a10, void* a11, void* a12, void* a13, void* a14, void* \
    a15, void* a16
#define QRXX_ARGS_17 a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16
#define QRXX_PARAMS_18 void* a0, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6, \
    void* a7, void* a8, void* a9, void* a10, void* a11, void* a12, void* a13, void* a14, void* \
    a15, void* a16, void* a17
#define QRXX_ARGS_18 a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17
#define QRXX_PARAMS_19 void* a0, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6, \
    void* a7, void* a8, void* a9, void* a10, void* a11, void* a12, void* a13, void* a14, void* \
    a15, void* a16, void* a17, void* a18
// From here on the ARGS lists need a second line too; the comma before the backslash must stay, or
// a15 and a16 would meet without a separator.
#define QRXX_ARGS_19 a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, \
    a16, a17, a18
#define QRXX_PARAMS_20 void* a0, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6, \
    void* a7, void* a8, void* a9, void* a10, void* a11, void* a12, void* a13, void* a14, void* \
    a15, void* a16, void* a17, void* a18, void* a19
#define QRXX_ARGS_20 a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, \
    a16, a17, a18, a19
#define QRXX_PARAMS_21 void* a0, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6, \
    void* a7, void* a8, void* a9, void* a10, void* a11, void* a12, void* a13, void* a14, void* \
    a15, void* a16, void* a17, void* a18, void* a19, void* a20
#define QRXX_ARGS_21 a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, \
    a16, a17, a18, a19, a20
#define QRXX_PARAMS_22 void* a0, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6, \
    void* a7, void* a8, void* a9, void* a10, void* a11, void* a12, void* a13, void* a14, void* \
    a15, void* a16, void* a17, void* a18, void* a19, void* a20, void* a21
#define QRXX_ARGS_22 a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, \
    a16, a17, a18, a19, a20, a21
#define QRXX_PARAMS_23 void* a0, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6, \
    void* a7, void* a8, void* a9, void* a10, void* a11, void* a12, void* a13, void* a14, void* \
    a15, void* a16, void* a17, void* a18, void* a19, void* a20, void* a21, void* a22
#define QRXX_ARGS_23 a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, \
    a16, a17, a18, a19, a20, a21, a22
#define QRXX_PARAMS_24 void* a0, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6, \
    void* a7, void* a8, void* a9, void* a10, void* a11, void* a12, void* a13, void* a14, void* \
    a15, void* a16, void* a17, void* a18, void* a19, void* a20, void* a21, void* a22, void* \
    a23
#define QRXX_ARGS_24 a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, \
    a16, a17, a18, a19, a20, a21, a22, a23
#define QRXX_PARAMS_25 void* a0, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6, \
    void* a7, void* a8, void* a9, void* a10, void* a11, void* a12, void* a13, void* a14, void* \
    a15, void* a16, void* a17, void* a18, void* a19, void* a20, void* a21, void* a22, void* \
    a23, void* a24
#define QRXX_ARGS_25 a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, \
    a16, a17, a18, a19, a20, a21, a22, a23, a24
#define QRXX_PARAMS_26 void* a0, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6, \
    void* a7, void* a8, void* a9, void* a10, void* a11, void* a12, void* a13, void* a14, void* \
    a15, void* a16, void* a17, void* a18, void* a19, void* a20, void* a21, void* a22, void* \
    a23, void* a24, void* a25
#define QRXX_ARGS_26 a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, \
    a16, a17, a18, a19, a20, a21, a22, a23, a24, a25
// The longest list ends at a26, as the names count from 0. A call with one document and eight
// plain inputs, a document result and dbinfo comes to 9 + 1 + 12 + 4 + 1 = 27; a longer one needs
// a new pair of macros.
#define QRXX_PARAMS_27 void* a0, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6, \
    void* a7, void* a8, void* a9, void* a10, void* a11, void* a12, void* a13, void* a14, void* \
    a15, void* a16, void* a17, void* a18, void* a19, void* a20, void* a21, void* a22, void* \
    a23, void* a24, void* a25, void* a26
#define QRXX_ARGS_27 a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, \
    a16, a17, a18, a19, a20, a21, a22, a23, a24, a25, a26

#endif
