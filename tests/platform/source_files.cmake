# The sources under SRC (src/), relative to it and sorted, in `sources`; for
# the checks that read every source's includes.
get_filename_component(SRC "${SRC}" ABSOLUTE)
if(NOT IS_DIRECTORY "${SRC}")
  message(FATAL_ERROR "SRC must name the source folder")
endif()
file(GLOB_RECURSE sources RELATIVE "${SRC}" "${SRC}/*.cpp" "${SRC}/*.h" "${SRC}/*.hpp" "${SRC}/*.cc")
list(SORT sources)
if(NOT sources)
  message(FATAL_ERROR "no sources under ${SRC}")
endif()
