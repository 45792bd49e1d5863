/* The injector's arming functions in a PostgreSQL backend that preloads
 * libqrxallocfail.so (allocfail_pg.sql declares them). */
#include "postgres.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "fmgr.h"
#include "utils/builtins.h"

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

/* qrx_allocfail_arm_at_exit(n): the nth allocation of the backend's exit
 * fails (0: they are counted). The exit action that arms is registered now,
 * after the libraries loaded so far registered theirs, so it runs before
 * them. The injector writes "COUNT FIRED" at its very end into the file
 * whose name is returned: a backend whose exit did not end writes none. */
static void (*gExitArm)(int64) = NULL;
static int64 gExitNth = 0;
static bool gExitRegistered = false;

static void armAtExit(void) { gExitArm(gExitNth); }

PG_FUNCTION_INFO_V1(qrx_allocfail_arm_at_exit);
Datum qrx_allocfail_arm_at_exit(PG_FUNCTION_ARGS) {
  const char* tmp = getenv("TMPDIR");
  char report[1024];
  gExitArm = (void (*)(int64))injector("qrxAllocFailArm");
  snprintf(report, sizeof report, "%s/qrx_allocfail_exit.%d", tmp != NULL && *tmp != '\0' ? tmp : "/tmp",
           (int)getpid());
  unlink(report);
  if (setenv("QRX_ALLOCFAIL_REPORT", report, 1) != 0)
    ereport(ERROR, (errmsg("cannot name the injector's report")));
  gExitNth = PG_GETARG_INT64(0);
  if (!gExitRegistered) {
    if (atexit(armAtExit) != 0) ereport(ERROR, (errmsg("cannot register the exit's arming")));
    gExitRegistered = true;
  }
  PG_RETURN_TEXT_P(cstring_to_text(report));
}
