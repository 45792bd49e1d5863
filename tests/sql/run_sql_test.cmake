# Runs one host-neutral SQL test through qrxsql (see README.md):
#   cmake -DPROGRAM=qrxsql -DSQL=dir/NAME.sql -P run_sql_test.cmake
# Standard error must equal dir/NAME.warnings, or be empty without it.
string(REGEX REPLACE "\\.sql$" ".expected" expected_file ${SQL})
string(REGEX REPLACE "\\.sql$" ".warnings" warnings_file ${SQL})
set(warnings "")
if(EXISTS ${warnings_file})
  file(READ ${warnings_file} warnings)
endif()
execute_process(COMMAND ${PROGRAM} -list :memory: ${SQL} OUTPUT_VARIABLE out ERROR_VARIABLE err
                RESULT_VARIABLE rc)
file(READ ${expected_file} expected)
if(NOT rc EQUAL 0 OR NOT err STREQUAL warnings)
  message(FATAL_ERROR "exit status ${rc}, standard error:\n${err}--- expected standard error:\n${warnings}")
endif()
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "standard output differs.\n--- got:\n${out}--- expected:\n${expected}")
endif()
