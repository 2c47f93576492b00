# The product's build settings and the header that carries them into the code
# (zorvane/BuildConfig.h, through the zorvane_config target). Used by the product's build and by
# the fuzz build, so both read the same names and defaults. Nothing changes them at run time.
#   -DZORVANE_PLAYDATA_HOST=photo.example -DZORVANE_PLAYDATA_PORT=88
set(ZORVANE_PLAYDATA_HOST "127.0.0.1" CACHE STRING "Host of the play-data endpoint")
set(ZORVANE_PLAYDATA_PORT "88" CACHE STRING "Port of the play-data endpoint")
set(ZORVANE_PUBLISHER_URL "https://zorvane.example.org/" CACHE STRING
    "Publisher's web address, second line of the results header")

if(NOT ZORVANE_PLAYDATA_PORT MATCHES "^[0-9]+$" OR ZORVANE_PLAYDATA_PORT LESS 1
   OR ZORVANE_PLAYDATA_PORT GREATER 65535)
  message(FATAL_ERROR "ZORVANE_PLAYDATA_PORT must be a port number, 1 to 65535: "
                      "'${ZORVANE_PLAYDATA_PORT}'")
endif()
if(ZORVANE_PLAYDATA_HOST STREQUAL "" OR ZORVANE_PLAYDATA_HOST MATCHES "[/:@ \"\\\\]")
  message(FATAL_ERROR "ZORVANE_PLAYDATA_HOST must be a host name or an IPv4 address: "
                      "'${ZORVANE_PLAYDATA_HOST}'")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildConfig.h.in
               ${CMAKE_BINARY_DIR}/generated/zorvane/BuildConfig.h @ONLY)
add_library(zorvane_config INTERFACE)
target_include_directories(zorvane_config INTERFACE ${CMAKE_BINARY_DIR}/generated)
