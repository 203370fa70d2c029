# cmake -DTOOL=<program> -DARGS=<arg;...> -P RunFreshTool.cmake
#
# Runs a program the build has just linked. The kernel may still refuse to
# start a file that another process of a parallel build holds open for a
# moment ("Text file busy"): the run is tried again a few times before it
# counts as failed.
foreach(attempt RANGE 1 5)
  execute_process(COMMAND ${TOOL} ${ARGS} RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(result EQUAL 0)
    return()
  endif()
  if(NOT errors MATCHES "busy" AND NOT result MATCHES "busy")
    break()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1)
endforeach()
message(FATAL_ERROR "${TOOL} failed (${result}): ${errors}")
