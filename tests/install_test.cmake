# The installation as an operator makes it: cmake --install into a prefix of its own, the
# skeleton copied into a box directory, one mail answered by the installed program, the
# installed check run over the box, and a trial box made with the installed tools that the
# installed program runs on the sample mails.
#   cmake -DBUILD_DIR=<build tree> -DWORK_DIR=<scratch directory> -P install_test.cmake
# WORK_DIR is emptied first and removed when everything passed.

function(fail message)
  message(FATAL_ERROR "install test: ${message}")
endfunction()

# Compared as hex digits, at byte boundaries: a file read as text loses its CRs.
function(expect_contains file text)
  file(READ ${file} contents HEX)
  string(HEX "${text}" wanted)
  if(NOT contents MATCHES "^(..)*${wanted}")
    file(READ ${file} shown)
    fail("${file} lacks \"${text}\":\n${shown}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  fail("cmake --install failed:\n${out}")
endif()

set(skeleton ${prefix}/share/tallyrix/box)
set(templates UNKNOWN NOT_AL EXCEED)
foreach(kind V O)
  foreach(name ERROR NOTFOU VOTEOK VOTEER NOACCE TIMEOU NEWTIM BREAK END)
    list(APPEND templates ${kind}_${name})
  endforeach()
endforeach()
list(LENGTH templates count)
if(NOT count EQUAL 21)
  fail("the list of templates has ${count} names")
endif()
set(expected bin/tallyrix bin/tallyrix-check bin/tallyrix-mail share/man/man1/tallyrix.1
             share/man/man1/tallyrix-check.1 share/man/man1/tallyrix-mail.1
             share/doc/tallyrix/README.md share/doc/tallyrix/betrieb.md
             share/tallyrix/box/TALLYRIX.CFG share/tallyrix/box/HELP/VOTEHELP.CFG
             share/tallyrix/box/HELP/HELP.TXT share/tallyrix/box/CONF/DEMO.EXP
             bin/tallyrix-make-muser bin/tallyrix-make-mausvar
             share/tallyrix/probelauf/OUTFILE.TXT share/tallyrix/probelauf/users.txt)
foreach(name ${templates})
  list(APPEND expected share/tallyrix/box/TEMPLATE/${name}.TXT)
endforeach()
foreach(file ${expected})
  if(NOT EXISTS ${prefix}/${file})
    fail("${file} was not installed")
  endif()
endforeach()

# A box started from the skeleton, with one mail from a user of another box: he asks for the
# general help text.
set(box ${WORK_DIR}/box)
file(COPY ${skeleton}/ DESTINATION ${box})
file(WRITE ${box}/OUTFILE.TXT
     "#1@NORD\r\nVCarla Frei @ NORD\r\nATallyrix @ DEMO\r\nWHilfe\r\nE202403150900\r\n"
     ":Wie geht das?\r\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=MAUSPATH TALLYRIX_NOW=20240315101530
                        ${prefix}/bin/tallyrix
                WORKING_DIRECTORY ${box} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  fail("the installed tallyrix ended with ${rc}:\n${out}")
endif()
expect_contains(${box}/INFILE.TXT "ACarla Frei @ NORD\r\n")
expect_contains(${box}/INFILE.TXT "WHilfe\r\n")
# HELP.TXT of the skeleton, its placeholders filled.
expect_contains(${box}/INFILE.TXT ":Hallo Carla Frei @ NORD,\r\n")
expect_contains(${box}/INFILE.TXT ":verwaltet die Abstimmungsleiter, das AL-Team.\r\n")
expect_contains(${box}/TALLYRIX.LOG "   Hilfetext zugestellt\r\n")

# The skeleton holds all that the check asks for but the box's own files; its sample leader
# and its three sample descriptions are to be replaced.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=MAUSPATH ${prefix}/bin/tallyrix-check
                WORKING_DIRECTORY ${box} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
string(REGEX MATCHALL "\n \\* [^\n]*" problems "${out}")
list(LENGTH problems count)
string(REGEX MATCHALL "ist noch das Beispiel des Skeletts" samples "${out}")
list(LENGTH samples sampleCount)
if(NOT rc EQUAL 1 OR NOT count EQUAL 6 OR NOT sampleCount EQUAL 4 OR NOT out MATCHES "MAUSVAR.DAT"
   OR NOT out MATCHES "MUSER.DAT")
  fail("the installed tallyrix-check ended with ${rc}, expected the two box files missing and "
       "the four samples:\n${out}")
endif()

# The trial run of the operator guide: the skeleton copied, the box's own files made by the
# installed tools, the sample mails answered at the time they were written.
set(trial ${WORK_DIR}/probelauf)
set(samples ${prefix}/share/tallyrix/probelauf)
file(COPY ${skeleton}/ DESTINATION ${trial})
file(COPY ${samples}/OUTFILE.TXT DESTINATION ${trial})
foreach(step "tallyrix-make-muser;${samples}/users.txt;${trial}/MUSER.DAT"
             "tallyrix-make-mausvar;DEMO;${trial}/MAUSVAR.DAT")
  list(POP_FRONT step tool)
  execute_process(COMMAND ${prefix}/bin/${tool} ${step}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
    fail("the installed ${tool} ended with ${rc}:\n${out}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=MAUSPATH TALLYRIX_NOW=20240315101530
                        ${prefix}/bin/tallyrix
                WORKING_DIRECTORY ${trial} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR out MATCHES "Fehler in" OR out MATCHES "Programmabbruch")
  fail("the installed tallyrix on the sample mails ended with ${rc}:\n${out}")
endif()
# The vote leader of the sample mails is the skeleton's and a sysop of the box made from the
# list: her new CFV is confirmed with the key its text gives.
expect_contains(${trial}/INFILE.TXT "AAnna Beispiel @ DEMO\r\n")
expect_contains(${trial}/INFILE.TXT "DEMOSCHLUESSEL\r\n")
expect_contains(${trial}/TALLYRIX.LOG "15.03.2024  10:15:30")
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=MAUSPATH ${prefix}/bin/tallyrix-check
                WORKING_DIRECTORY ${trial} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(out MATCHES "MAUSVAR.DAT' fehlt" OR out MATCHES "MUSER.DAT' fehlt")
  fail("the trial box lacks a file that the tools make:\n${out}")
endif()

# The installed gateway, finding the installed daemon beside it, answers a message of its
# inbox into its outbox.
foreach(maildir inbox outbox)
  foreach(sub new cur tmp)
    file(MAKE_DIRECTORY ${WORK_DIR}/${maildir}/${sub})
  endforeach()
endforeach()
file(WRITE ${WORK_DIR}/inbox/new/1.test
     "From: gast@example.org\nSubject: Hilfe\nMessage-ID: <1@example.org>\n\nHilfe bitte\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=MAUSPATH ${prefix}/bin/tallyrix-mail run
                        --box ${trial} --inbox ${WORK_DIR}/inbox --from tallyrix@demo.example
                        --trust-unauthenticated --outbox ${WORK_DIR}/outbox
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(GLOB answers ${WORK_DIR}/outbox/new/*)
if(NOT rc EQUAL 0 OR NOT answers)
  fail("the installed tallyrix-mail run ended with ${rc} and answered nothing:\n${out}")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
