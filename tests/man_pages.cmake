# Every man page renders, and groff with all its warnings says nothing about it.
#   cmake -DGROFF=<groff> -DPAGES=<page;page> -P man_pages.cmake
foreach(page ${PAGES})
  execute_process(COMMAND ${GROFF} -man -Tutf8 -ww -z ${page}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
    message(FATAL_ERROR "${page}: groff ended with ${rc}:\n${out}")
  endif()
endforeach()
