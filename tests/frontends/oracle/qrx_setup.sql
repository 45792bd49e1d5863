-- The Oracle scoring procedures of qrxoall in the schema qrxmx. Every user
-- who scores runs qrxmx.DM_initialize once, which creates the logoff
-- trigger that frees the session's scoring memory.

CREATE OR REPLACE LIBRARY qrxmx.qrxoall AS '/opt/velmora/lib/libqrxoall.so';
/

CREATE OR REPLACE PROCEDURE qrxmx.DM_memoryFree
AS LANGUAGE C LIBRARY qrxmx.qrxoall NAME "memoryFree" WITH CONTEXT
PARAMETERS (CONTEXT);
/

CREATE OR REPLACE PROCEDURE qrxmx.DM_initialize AUTHID CURRENT_USER AS
BEGIN
  EXECUTE IMMEDIATE 'CREATE OR REPLACE TRIGGER QRX_LOGOFF_TRIGGER BEFORE LOGOFF ON SCHEMA '
    || 'BEGIN qrxmx.DM_memoryFree; END;';
END;
/

GRANT EXECUTE ON qrxmx.DM_memoryFree TO PUBLIC;
GRANT EXECUTE ON qrxmx.DM_initialize TO PUBLIC;
