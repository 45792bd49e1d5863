# Scores the sample customers through qrxsql (the sample job in list form)
# and through the Java scoring class; both must print the same rows. Then
# two Java threads must agree with one.
#   -DQRXSQL= -DJAVA= -DCLASSPATH= -DLIBDIR= -DSAMPLES= -DWORK=
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${QRXSQL} ${WORK}/customers.db ${SAMPLES}/customers.sql
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "qrxsql could not load the customers: ${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env QRX_MX_FILE_DIR=${SAMPLES}/
                        ${QRXSQL} -list ${WORK}/customers.db ${SAMPLES}/score_customers.sql
                RESULT_VARIABLE rc OUTPUT_VARIABLE sql ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "qrxsql could not score the customers: ${err}")
endif()
execute_process(COMMAND ${JAVA} -Djava.library.path=${LIBDIR} -cp ${CLASSPATH} ScoreCustomers
                        ${SAMPLES}
                RESULT_VARIABLE rc OUTPUT_VARIABLE java ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the Java program failed: ${err}")
endif()
if(NOT java STREQUAL sql)
  message(FATAL_ERROR "qrxsql printed\n${sql}\nthe Java program printed\n${java}")
endif()
execute_process(COMMAND ${JAVA} -Djava.library.path=${LIBDIR} -cp ${CLASSPATH} ScoreCustomers
                        ${SAMPLES} --threads
                RESULT_VARIABLE rc OUTPUT_VARIABLE threads ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT threads STREQUAL "threads agree\n")
  message(FATAL_ERROR "two Java threads: ${threads}${err}")
endif()
message(STATUS "${java}")
