CREATE FUNCTION qrx_allocfail_arm(bigint) RETURNS void AS 'MODULE_PATHNAME', 'qrx_allocfail_arm'
  LANGUAGE C STRICT VOLATILE;
CREATE FUNCTION qrx_allocfail_disarm() RETURNS bigint AS 'MODULE_PATHNAME', 'qrx_allocfail_disarm'
  LANGUAGE C STRICT VOLATILE;
CREATE FUNCTION qrx_allocfail_arm_at_exit(bigint) RETURNS text AS 'MODULE_PATHNAME', 'qrx_allocfail_arm_at_exit'
  LANGUAGE C STRICT VOLATILE;
