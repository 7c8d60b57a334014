# Copies the help set (SRC) to the programs' folder (DST) as the programs
# and the instrument take it: its files only, no hidden files of the source
# tree (".gitattributes" and the like), also none an earlier copy left.
# Unchanged files keep their time (cmake -P).
foreach(_v SRC DST)
  if(NOT DEFINED ${_v})
    message(FATAL_ERROR "copy_content.cmake: ${_v} is not set")
  endif()
endforeach()
file(GLOB_RECURSE _left LIST_DIRECTORIES true "${DST}/.*")
foreach(_path ${_left})
  get_filename_component(_name ${_path} NAME)
  if(_name MATCHES "^\\.")
    file(REMOVE_RECURSE ${_path})
  endif()
endforeach()
file(COPY ${SRC}/ DESTINATION ${DST} PATTERN ".*" EXCLUDE)
