# The WebAssembly build (emcmake): the libraries scripts/setup-web built into its cache,
# and the header-only ones from the system's headers, as the targets the desktop build
# finds by package. The system's include folder itself is never searched: its C library
# headers are not the browser's.
set(SF_WEB_CACHE "$ENV{SHIELDFALL_WEB_CACHE}")
if(NOT SF_WEB_CACHE)
  set(SF_WEB_CACHE /var/cache/shieldfall-web)
endif()
if(NOT EXISTS ${SF_WEB_CACHE}/paths.cmake)
  message(FATAL_ERROR "No web libraries in ${SF_WEB_CACHE}: run scripts/setup-web")
endif()
include(${SF_WEB_CACHE}/paths.cmake)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${SF_WEB_CACHE}/paths.cmake)

# Header-only libraries, each through a link to its own folder.
set(SF_WEB_HEADERS ${CMAKE_BINARY_DIR}/system-headers)
file(MAKE_DIRECTORY ${SF_WEB_HEADERS})
foreach(_h nlohmann spdlog fmt CLI glm)
  if(NOT EXISTS ${SF_WEB_HEADERS}/${_h})
    file(CREATE_LINK /usr/include/${_h} ${SF_WEB_HEADERS}/${_h} SYMBOLIC)
  endif()
endforeach()

function(sf_web_library name)
  cmake_parse_arguments(L "" "" "INCLUDES;LIBS;DEFINES;OPTIONS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  if(L_INCLUDES)
    set_target_properties(${name} PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${L_INCLUDES}"
                                             INTERFACE_INCLUDE_DIRECTORIES "${L_INCLUDES}")
  endif()
  if(L_LIBS)
    set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${L_LIBS}")
  endif()
  if(L_DEFINES)
    set_target_properties(${name} PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${L_DEFINES}")
  endif()
  if(L_OPTIONS)
    set_target_properties(${name} PROPERTIES INTERFACE_LINK_OPTIONS "${L_OPTIONS}")
  endif()
endfunction()

sf_web_library(Threads::Threads)  # no threads in the browser build
sf_web_library(glm::glm INCLUDES ${SF_WEB_HEADERS})
sf_web_library(nlohmann_json::nlohmann_json INCLUDES ${SF_WEB_HEADERS})
sf_web_library(spdlog::spdlog INCLUDES ${SF_WEB_HEADERS} DEFINES FMT_HEADER_ONLY)
sf_web_library(CLI11::CLI11 INCLUDES ${SF_WEB_HEADERS})
sf_web_library(PkgConfig::OPENAL OPTIONS -lopenal)
sf_web_library(PkgConfig::BULLET INCLUDES ${SF_WEB_BULLET}/include/bullet
  LIBS "${SF_WEB_BULLET}/lib/libBulletDynamics.a;${SF_WEB_BULLET}/lib/libBulletCollision.a;${SF_WEB_BULLET}/lib/libLinearMath.a")
set(BULLET_INCLUDE_DIRS ${SF_WEB_BULLET}/include/bullet)
sf_web_library(Freetype::Freetype INCLUDES ${SF_WEB_FREETYPE}/include/freetype2 LIBS ${SF_WEB_FREETYPE}/lib/libfreetype.a)
sf_web_library(PkgConfig::SF_SPNG INCLUDES ${SF_WEB_SPNG}/include DEFINES SPNG_STATIC
  LIBS "${SF_WEB_SPNG}/lib/libspng.a;${SF_WEB_ZLIB}/lib/libz.a")
sf_web_library(PkgConfig::SF_STB INCLUDES /usr/include/stb)
sf_web_library(PkgConfig::SF_WEBGL OPTIONS -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
set(RECAST_INCLUDE_DIR ${SF_WEB_RECAST}/include/recastnavigation)
set(RECAST_LIB ${SF_WEB_RECAST}/lib/libRecast.a)
set(DETOUR_LIB ${SF_WEB_RECAST}/lib/libDetour.a)
set(DETOUR_CROWD_LIB ${SF_WEB_RECAST}/lib/libDetourCrowd.a)
