# The fixed key and IV of ZelCrypto's built-in family are a setting of the build, so a release can
# carry its own pair without a source change:
#   cmake -DBRIX_CIPHER_KEY=<32 hex digits> -DBRIX_CIPHER_IV=<32 hex digits> ...
# They end up in the generated header save/ZelCryptoSettings.h and nowhere else.
set(BRIX_CIPHER_KEY "e54552160627515e477de3384af52133" CACHE STRING
    "AES-128 key of ZelCrypto's built-in family (32 hex digits)")
set(BRIX_CIPHER_IV "a0fa49269f82a7de19be125e34ac932e" CACHE STRING
    "AES-CBC IV of ZelCrypto's built-in family (32 hex digits)")
foreach(v IN ITEMS BRIX_CIPHER_KEY BRIX_CIPHER_IV)
  string(LENGTH "${${v}}" len)
  if(NOT len EQUAL 32 OR NOT "${${v}}" MATCHES "^[0-9a-fA-F]+$")
    message(FATAL_ERROR "${v} must be 32 hex digits (16 bytes), got '${${v}}'")
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/ZelCryptoSettings.h.in
               ${PROJECT_BINARY_DIR}/generated/save/ZelCryptoSettings.h @ONLY)
target_include_directories(brix_save PUBLIC ${PROJECT_BINARY_DIR}/generated)
