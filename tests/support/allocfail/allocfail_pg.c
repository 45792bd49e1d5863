/* The injector's arming functions in a PostgreSQL backend that preloads
 * libqrxallocfail.so (allocfail_pg.sql declares them). */
#include "postgres.h"

#include <dlfcn.h>

#include "fmgr.h"

PG_MODULE_MAGIC;

static void* injector(const char* name) {
  void* f = dlsym(RTLD_DEFAULT, name);
  if (f == NULL)
    ereport(ERROR, (errmsg("the backend does not preload the allocation-failure injector")));
  return f;
}

PG_FUNCTION_INFO_V1(qrx_allocfail_arm);
Datum qrx_allocfail_arm(PG_FUNCTION_ARGS) {
  void (*arm)(int64) = (void (*)(int64))injector("qrxAllocFailArm");
  arm(PG_GETARG_INT64(0));
  PG_RETURN_VOID();
}

PG_FUNCTION_INFO_V1(qrx_allocfail_disarm);
Datum qrx_allocfail_disarm(PG_FUNCTION_ARGS) {
  int64 (*disarm)(void) = (int64(*)(void))injector("qrxAllocFailDisarm");
  PG_RETURN_INT64(disarm());
}
