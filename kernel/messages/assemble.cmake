# Joins the catalog source: root.txt (the kernel's block, the table's frame)
# with every fragment beside it (one per subsystem, NAME.txt), spliced in
# before the table's closing brace. genrb refuses a number given twice.
#   cmake -DSRC=dir -DOUT=file -DFRAGMENTS=a.txt|b.txt -P assemble.cmake
# The fragments come on the command line, so that adding or removing one
# changes the build command and the catalog is rebuilt.
file(READ ${SRC}/root.txt root)
string(FIND "${root}" "}" close REVERSE)
string(SUBSTRING "${root}" 0 ${close} head)
string(REPLACE "|" ";" fragments "${FRAGMENTS}")
set(body "${head}")
foreach(f ${fragments})
  file(READ ${f} text)
  string(APPEND body "${text}\n")
endforeach()
string(APPEND body "}\n")
file(WRITE ${OUT}.tmp "${body}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
