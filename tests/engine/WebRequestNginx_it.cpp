// Web requests against a real static file server, the way the content update meets its server.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/Files.h"
#include "engine/TestApp.h"
#include "engine/net/WebRequest.h"
#include "support/NginxServer.h"
#include "support/TestHttpServer.h"

using namespace engine;
using testsupport::NginxServer;
using testsupport::RunUntilNet;

namespace {

// Makes n repeatable bytes from a 32-bit linear congruential generator whose product wraps modulo
// 2^32. The top byte is taken because the low bits of such a generator repeat after short periods.
std::string Bytes(size_t n) {
  std::string s(n, '\0');
  uint32_t x = 12345;
  for (auto& c : s) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return s;
}

TEST(WebRequestNginx, DownloadsBundlesInParallelToMemoryAndFile) {
  if (!NginxServer::Available()) GTEST_SKIP() << "nginx is not installed";
  TestApp app;
  std::string root = app.root() + "/www";
  std::filesystem::create_directories(root + "/game/Android");
  const std::string bundle = Bytes(10 << 20);
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the server can be asked for it.
  std::ofstream(root + "/game/Android/big.bundle", std::ios::binary) << bundle;
  std::ofstream(root + "/game/Android/version.json", std::ios::binary) << R"({"version":"1.0.1"})";
  NginxServer nginx(root);

  auto inMemory = WebRequest::Get(nginx.Url("/game/Android/big.bundle"));
  auto toFile = WebRequest::Get(nginx.Url("/game/Android/big.bundle"));
  std::string part = app.dataPath() + "/big.bundle.part";
  toFile->SetDownloadPath(part);
  auto version = WebRequest::Get(nginx.Url("/game/Android/version.json"));
  auto missing = WebRequest::Get(nginx.Url("/game/Android/nothing.bundle"));
  // The four requests are sent before any is waited for, so they are in flight together, two of
  // them for the same file.
  for (auto* r : {inMemory.get(), toFile.get(), version.get(), missing.get()}) r->Send();
  ASSERT_TRUE(RunUntilNet(
      app, [&] { return inMemory->isDone() && toFile->isDone() && version->isDone() && missing->isDone(); }));

  EXPECT_EQ(inMemory->result(), WebRequestResult::Success) << inMemory->error();
  EXPECT_EQ(inMemory->data().size(), bundle.size());
  // EXPECT_TRUE on the comparison keeps a mismatch from printing two ten-megabyte strings, as
  // EXPECT_EQ would.
  EXPECT_TRUE(inMemory->data() == bundle);
  EXPECT_EQ(toFile->result(), WebRequestResult::Success) << toFile->error();
  EXPECT_EQ(toFile->downloadedBytes(), bundle.size());
  EXPECT_TRUE(ReadFileText(part) == bundle);
  EXPECT_EQ(version->text(), R"({"version":"1.0.1"})");
  EXPECT_EQ(version->GetResponseHeader("Content-Type"), "application/json");
  // A 404 is a completed exchange, so it counts as a protocol error and has a response code.
  EXPECT_EQ(missing->result(), WebRequestResult::ProtocolError);
  EXPECT_EQ(missing->responseCode(), 404);
  EXPECT_NE(nginx.AccessLog().find("/game/Android/version.json"), std::string::npos);
}

}  // namespace
