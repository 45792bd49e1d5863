-- The probe functions of qrxpg_probe.so (see QRXPgProbeTable.cpp).
CREATE FUNCTION qrx_probe(text, integer) RETURNS double precision
  AS 'MODULE_PATHNAME', 'qrxpg_probeScalar' LANGUAGE C VOLATILE PARALLEL SAFE;
CREATE FUNCTION qrx_probe_rows(integer) RETURNS TABLE ("i" integer, "s" text)
  AS 'MODULE_PATHNAME', 'qrxpg_probeTable' LANGUAGE C VOLATILE PARALLEL SAFE;
CREATE FUNCTION qrx_probe_log() RETURNS text
  AS 'MODULE_PATHNAME', 'qrxpg_probeLog' LANGUAGE C VOLATILE PARALLEL RESTRICTED;
