# Fails, naming each include, when a source under SRC (src/) includes a header
# of a folder above its own: the folders depend one way, from the program's
# wiring at the top of src/ down to the operating system's services.
#   cmake -DSRC=<src folder> -P check_layers.cmake
include(${CMAKE_CURRENT_LIST_DIR}/source_files.cmake)

# Lowest first. A folder may include its own headers and those of any folder
# on a lower line; folders on one line do not include each other. The files
# directly in src/ (the program's wiring) may include every folder.
set(layers
  "platform"
  "codecs"
  "browse"
  "catalog"
  "app"
  "viewer settings"
  "show print fileops search")

set(level 0)
foreach(line IN LISTS layers)
  separate_arguments(folders UNIX_COMMAND "${line}")
  foreach(folder IN LISTS folders)
    set(level_of_${folder} ${level})
  endforeach()
  math(EXPR level "${level} + 1")
endforeach()
set(top_level ${level})

set(found 0)
foreach(rel ${sources})
  if(rel MATCHES "^([^/]+)/")
    set(own ${CMAKE_MATCH_1})
    if(NOT DEFINED level_of_${own})
      message("src/${rel}: folder ${own} has no place in the layers")
      math(EXPR found "${found} + 1")
      continue()
    endif()
    set(own_level ${level_of_${own}})
  else()
    set(own "the program")
    set(own_level ${top_level})
  endif()
  file(STRINGS "${SRC}/${rel}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"(([^/\"]+)/[^\"]+)\"")
      set(header ${CMAKE_MATCH_1})
      set(target ${CMAKE_MATCH_2})
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^/\"]+)\"")
      # A bare name from inside a folder is its own header, or one of the
      # program's beside main.cpp.
      set(header ${CMAKE_MATCH_1})
      if(own_level EQUAL top_level OR NOT EXISTS "${SRC}/${header}")
        continue()
      endif()
      message("src/${rel}: includes \"${header}\": the program is not below ${own}")
      math(EXPR found "${found} + 1")
      continue()
    else()
      continue()
    endif()
    if(target STREQUAL own OR NOT DEFINED level_of_${target})
      continue()
    endif()
    if(NOT level_of_${target} LESS own_level)
      message("src/${rel}: includes \"${header}\": ${target} is not below ${own}")
      math(EXPR found "${found} + 1")
    endif()
  endforeach()
endforeach()

if(found GREATER 0)
  message(FATAL_ERROR "${found} include(s) against the folder layers")
endif()
message("every folder includes only folders below it")
