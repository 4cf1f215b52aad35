# Checks of the open settings, shared by the configure step and the tests (which run this file with
# `cmake -D... -P settings_check.cmake`).

# The public half of the test signing key under tests/standins/update_key/.
set(VELKO_TEST_UPDATER_PUBLIC_KEY
  "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNTAwNjVEQzM4Qzk4RTEzMgpSV1F5NFppTXcxMEdVSUEyRjltWGQzb3ZmNFE3dnI1eThyR25rcGd2aVQ3dTk1T1ljc3ZXTmJLKwo=")

# An origin is a scheme, a host and an optional port (a path only for the WebSocket URL); it lands inside the
# policy text and an HTML attribute, so quotes, spaces and other odd characters are refused here.
function(velko_check_origin name allow_path)
  set(value "${${name}}")
  if(allow_path)
    set(pattern "^(https?|wss?)://[]A-Za-z0-9.:[-]+(/[A-Za-z0-9._~/-]*)?$")
  else()
    set(pattern "^(https?|wss?)://[]A-Za-z0-9.:[-]+$")
  endif()
  if(NOT value MATCHES "${pattern}")
    message(FATAL_ERROR "${name} is not a plain origin: '${value}'")
  endif()
  # Cleartext origins are only acceptable for the stand-ins on this machine.
  if(CMAKE_BUILD_TYPE STREQUAL "Release" AND value MATCHES "^(http|ws)://")
    if(NOT value MATCHES "^(http|ws)://(127\\.0\\.0\\.1|localhost|\\[::1\\])(:[0-9]+)?(/.*)?$")
      message(FATAL_ERROR "${name} must use https/wss in a release build (or point at loopback): '${value}'")
    endif()
  endif()
endfunction()

function(velko_check_settings)
  velko_check_origin(VELKO_CLOUD_API_ORIGIN OFF)
  velko_check_origin(VELKO_CLOUD_WS_ORIGIN ON)
  velko_check_origin(VELKO_STORAGE_ORIGIN OFF)
  velko_check_origin(VELKO_SCAN_LOGIN_ORIGIN OFF)
  velko_check_origin(VELKO_UPDATE_MANIFEST_ORIGIN OFF)
  # A full page address (path and query allowed) that ends up in a page's script as a JSON text.
  if(NOT VELKO_CUSTOMER_SERVICE_URL MATCHES "^https?://[]A-Za-z0-9.:[-]+(/[A-Za-z0-9._~/%?=&+-]*)?$")
    message(FATAL_ERROR "VELKO_CUSTOMER_SERVICE_URL is not a plain web address: '${VELKO_CUSTOMER_SERVICE_URL}'")
  endif()
  if(CMAKE_BUILD_TYPE STREQUAL "Release" AND VELKO_CUSTOMER_SERVICE_URL MATCHES "^http://"
     AND NOT VELKO_CUSTOMER_SERVICE_URL MATCHES "^http://(127\\.0\\.0\\.1|localhost|\\[::1\\])(:[0-9]+)?(/.*)?$")
    message(FATAL_ERROR "VELKO_CUSTOMER_SERVICE_URL must use https in a release build: '${VELKO_CUSTOMER_SERVICE_URL}'")
  endif()
  # Plain STUN/TURN addresses only: the text reaches the pages as JSON and the engine as server URLs.
  if(NOT VELKO_ICE_SERVERS MATCHES "^([ ]*(stuns?|turns?):[]A-Za-z0-9.:[-]+)*[ ]*$")
    message(FATAL_ERROR "VELKO_ICE_SERVERS must be STUN/TURN addresses separated by blanks: '${VELKO_ICE_SERVERS}'")
  endif()
  if(NOT VELKO_UPDATER_PUBLIC_KEY MATCHES "^[A-Za-z0-9+/]+=*$")
    message(FATAL_ERROR "VELKO_UPDATER_PUBLIC_KEY must be the base64 text of a minisign public-key file")
  endif()
  # The test key's secret half sits in the repository, so a release build must bring its own key.
  if(CMAKE_BUILD_TYPE STREQUAL "Release" AND VELKO_UPDATER_PUBLIC_KEY STREQUAL VELKO_TEST_UPDATER_PUBLIC_KEY)
    message(FATAL_ERROR "A release build needs VELKO_UPDATER_PUBLIC_KEY set to the real signing key's public key")
  endif()
  if(VELKO_PACKAGE_AUTHORS MATCHES "[\"\\\\]")
    message(FATAL_ERROR "VELKO_PACKAGE_AUTHORS must not hold quotes or backslashes")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  velko_check_settings()
endif()
