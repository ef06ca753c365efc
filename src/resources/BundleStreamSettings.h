#pragma once
// The one-byte mask of masked files. It is a setting of the build: whatever writes masked files
// for this app must use the same value. Override with -DBRIX_BUNDLE_STREAM_KEY=0x..
#ifndef BRIX_BUNDLE_STREAM_KEY
#define BRIX_BUNDLE_STREAM_KEY 0x5A
#endif
