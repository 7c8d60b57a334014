# Lays out the delivery folder that a user receives (cmake -P):
#   q5-install             the installer, with the link library librapi.so
#   CMD/                   the commander as "Q5_Cmd.exe" with its libraries,
#                          "default.txt", its picture, its HTML help when
#                          built, and the help program as "Lumetra.exe" with
#                          its set
#   Zavovid/Korvane/E1/    the instrument's programs (the stand-in: zentor-q5
#                          and the zentor-q5-main it starts; the log viewer;
#                          the help program) with their libraries and the
#                          help set, as the card holds them
#   UPDATE0000.txt         the base update descriptor
# Programs and libraries find the libraries beside them ($ORIGIN), so the
# folder works wherever it is copied. Only the programs' own files go in:
# no hidden files of the source tree (".gitattributes" and the like).
# Input: BIN (the build's program folder), RES (this folder's res/), OUT.
foreach(_v BIN RES OUT)
  if(NOT DEFINED ${_v})
    message(FATAL_ERROR "delivery.cmake: ${_v} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/CMD ${OUT}/Zavovid/Korvane/E1)

# Copies a program or library and makes it look beside itself for libraries.
function(place_binary from to)
  get_filename_component(_dir ${to} DIRECTORY)
  file(MAKE_DIRECTORY ${_dir})
  file(COPY_FILE ${from} ${to})
  file(RPATH_CHANGE FILE ${to} OLD_RPATH ${BIN} NEW_RPATH "\$ORIGIN")
endfunction()

# The build's own libraries a program needs (the system's stay out), and
# those it loads by name.
function(place_program from to folder)
  place_binary(${from} ${to})
  file(GET_RUNTIME_DEPENDENCIES EXECUTABLES ${from} RESOLVED_DEPENDENCIES_VAR _deps
       DIRECTORIES ${BIN} POST_INCLUDE_REGEXES "^${BIN}/" POST_EXCLUDE_REGEXES ".*")
  foreach(_lib ${_deps} ${ARGN})
    get_filename_component(_name ${_lib} NAME)
    if(NOT EXISTS ${folder}/${_name})
      place_binary(${_lib} ${folder}/${_name})
    endif()
  endforeach()
endfunction()

# The help program and its set beside a program folder.
function(place_help folder)
  place_program(${BIN}/lumetra ${folder}/Lumetra.exe ${folder})
  file(COPY ${BIN}/Lumetra DESTINATION ${folder} PATTERN ".*" EXCLUDE)
  file(GLOB _bmps ${BIN}/Lumetra*.bmp)
  file(COPY ${_bmps} DESTINATION ${folder})
endfunction()

place_binary(${BIN}/q5-install ${OUT}/q5-install)
file(GET_RUNTIME_DEPENDENCIES EXECUTABLES ${BIN}/q5-install RESOLVED_DEPENDENCIES_VAR _installer_deps
     DIRECTORIES ${BIN} POST_INCLUDE_REGEXES "^${BIN}/" POST_EXCLUDE_REGEXES ".*")
foreach(_lib ${_installer_deps})
  get_filename_component(_name ${_lib} NAME)
  place_binary(${_lib} ${OUT}/${_name})
endforeach()
# The link library the update loads by name: beside the installer, as it is
# beside the commander, so that the update runs from the delivery folder.
place_binary(${BIN}/librapi.so ${OUT}/librapi.so)

set(_cmd ${OUT}/CMD)
place_program(${BIN}/vn4 ${_cmd}/Q5_Cmd.exe ${_cmd} ${BIN}/librapi.so ${BIN}/libOndrel.so)
file(COPY ${RES}/default.txt ${RES}/Q5_Cmd.png DESTINATION ${_cmd})
if(EXISTS ${BIN}/Q5CmdHelp.html)
  file(COPY ${BIN}/Q5CmdHelp.html DESTINATION ${_cmd})
endif()
place_help(${_cmd})

set(_e1 ${OUT}/Zavovid/Korvane/E1)
# The stand-in: zentor-q5, static with no libraries, starts zentor-q5-main
# beside it.
file(COPY_FILE ${BIN}/zentor-q5 ${_e1}/zentor-q5)
place_program(${BIN}/zentor-q5-main ${_e1}/zentor-q5-main ${_e1} ${BIN}/libOndrel.so ${BIN}/libHalbrik.so)
place_program(${BIN}/tobrix ${_e1}/tobrix ${_e1})
file(COPY ${BIN}/tobrix-pictures DESTINATION ${_e1} PATTERN ".*" EXCLUDE)
place_help(${_e1})

file(COPY ${RES}/UPDATE0000.txt DESTINATION ${OUT})
message(STATUS "The delivery is in ${OUT}")
