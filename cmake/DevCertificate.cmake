# The local account service's TLS key and self-signed certificate, made once per build tree
# (never committed), and the SPKI pin of that key in the app's pin format.
set(TARNEL_DEV_CERT_DIR ${CMAKE_BINARY_DIR}/dev-certificate)
set(TARNEL_DEV_KEY ${TARNEL_DEV_CERT_DIR}/service.key)
set(TARNEL_DEV_CERT ${TARNEL_DEV_CERT_DIR}/service.crt)

find_program(OPENSSL_EXECUTABLE openssl REQUIRED)
if(NOT EXISTS ${TARNEL_DEV_CERT})
  file(MAKE_DIRECTORY ${TARNEL_DEV_CERT_DIR})
  execute_process(
    COMMAND ${OPENSSL_EXECUTABLE} req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1
            -nodes -keyout ${TARNEL_DEV_KEY} -out ${TARNEL_DEV_CERT} -days 3650
            -subj /CN=localhost -addext subjectAltName=DNS:localhost,IP:127.0.0.1
    RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_QUIET)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "could not generate the local account service certificate")
  endif()
endif()

execute_process(
  COMMAND ${OPENSSL_EXECUTABLE} x509 -in ${TARNEL_DEV_CERT} -noout -pubkey
  COMMAND ${OPENSSL_EXECUTABLE} pkey -pubin -outform DER
  COMMAND ${OPENSSL_EXECUTABLE} dgst -sha256 -hex -r
  OUTPUT_VARIABLE _digest RESULT_VARIABLE _rc)
string(REGEX MATCH "^[0-9a-f]+" _digest "${_digest}")
string(LENGTH "${_digest}" _len)
if(NOT _rc EQUAL 0 OR NOT _len EQUAL 64)
  message(FATAL_ERROR "could not compute the local account service pin")
endif()
set(TARNEL_DEV_PIN "sha256:${_digest}")
