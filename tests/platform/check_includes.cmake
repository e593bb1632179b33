# Fails, naming each file, when a source under SRC (src/) outside
# src/platform/ includes a system header: the operating system and the
# engine are reached through platform/ only. The exceptions are the
# decoder libraries' headers in src/codecs/ (libjpeg, libpng, libtiff, libexif,
# libwebp, libheif, libde265, libjxl, libraw, lcms2), which drive those
# libraries directly.
#   cmake -DSRC=<src folder> -P check_includes.cmake
include(${CMAKE_CURRENT_LIST_DIR}/source_files.cmake)

# POSIX and Linux headers, and the C libraries the program links.
set(system_header
  "dirent\\.h|unistd\\.h|fcntl\\.h|sys/[^>]+|time\\.h|ctime|cerrno|errno\\.h|signal\\.h|csignal|poll\\.h|pwd\\.h|grp\\.h|"
  "mntent\\.h|dlfcn\\.h|libgen\\.h|linux/[^>]+|iconv\\.h|sqlite3\\.h|jpeglib\\.h|jerror\\.h|blkid/[^>]+|X11/[^>]+|"
  "zlib\\.h|png\\.h|tiffio\\.h|libexif/[^>]+|webp/[^>]+|libheif/[^>]+|libde265/[^>]+|jxl/[^>]+|libraw/[^>]+|lcms2\\.h")
string(JOIN "" system_header ${system_header})
set(pattern "^[ \t]*#[ \t]*include[ \t]*<(${system_header})>")

set(found 0)
foreach(rel ${sources})
  if(rel MATCHES "^platform/")
    continue()
  endif()
  set(allowed "")
  if(rel MATCHES "^codecs/")
    set(allowed "^(jpeglib\\.h|jerror\\.h|png\\.h|tiffio\\.h|libexif/[^>]+|webp/[^>]+|libheif/heif\\.h|libheif/heif_plugin\\.h|libde265/de265\\.h|jxl/[a-z_]+\\.h|libraw/libraw\\.h|lcms2\\.h)$")
  endif()
  file(STRINGS "${SRC}/${rel}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "${pattern}")
      set(header "${CMAKE_MATCH_1}")
      if(allowed AND header MATCHES "${allowed}")
        continue()
      endif()
      message("src/${rel}: system header <${header}> outside src/platform/")
      math(EXPR found "${found} + 1")
    endif()
  endforeach()
endforeach()

if(found GREATER 0)
  message(FATAL_ERROR "${found} system header include(s) outside src/platform/")
endif()
message("no system headers outside src/platform/")
