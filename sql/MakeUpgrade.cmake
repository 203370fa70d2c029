# Writes upgradedb.sql: the template with the text of vesk11.sql in place
# of @VESK_SCHEMA@. Run with -DSCHEMA= -DTEMPLATE= -DOUTPUT=.
file(READ ${SCHEMA} schema)
string(FIND "${schema}" "$vesk_schema$" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "vesk11.sql must not contain the quote tag $vesk_schema$")
endif()
file(READ ${TEMPLATE} text)
string(REPLACE "@VESK_SCHEMA@" "${schema}" text "${text}")
file(WRITE ${OUTPUT}.tmp "${text}")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
