#pragma once
// The development configuration's build settings, in one place. Override any of them on the
// compiler command line, e.g. cmake -DCMAKE_CXX_FLAGS='-DBRIX_DEV_RES_REMOTE_URL=\"http://host\"'.
//   BRIX_DEV_PRODUCT_NAME    the product's display title in the editor
//   BRIX_DEV_CUSTOM_KEY      a five-digit numeric key read by the scripts
//   BRIX_DEV_RES_REMOTE_URL  the development content server's base URL, without trailing slash

#ifndef BRIX_DEV_PRODUCT_NAME
#define BRIX_DEV_PRODUCT_NAME "Brix Dev"
#endif
#ifndef BRIX_DEV_CUSTOM_KEY
#define BRIX_DEV_CUSTOM_KEY "10000"
#endif
#ifndef BRIX_DEV_RES_REMOTE_URL
#define BRIX_DEV_RES_REMOTE_URL "http://127.0.0.1:8080"
#endif
