# Writes a linker dynamic list of every symbol the module MODULE leaves undefined, so the program
# that opens it exports just those (and not its whole symbol table) for the module to bind to.
# Run as: cmake -DNM=... -DMODULE=... -DOUT=... -P DynamicList.cmake
execute_process(COMMAND ${NM} -D --undefined-only --format=posix ${MODULE} OUTPUT_VARIABLE undefined
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${MODULE}")
endif()
string(REPLACE "\n" ";" lines "${undefined}")
set(list "{\n")
foreach(line IN LISTS lines)
  string(REGEX MATCH "^[^ @]+" sym "${line}")
  if(sym)
    string(APPEND list "  \"${sym}\";\n")
  endif()
endforeach()
string(APPEND list "};\n")
file(WRITE ${OUT}.tmp "${list}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
