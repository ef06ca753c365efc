/*
 * Runs WebRequest against a local TestHttpServer and against files on disk. A request is set up,
 * sent, and then completes while the test steps frames of the app, after which its result, error,
 * body and byte counts are checked. Gates hold a server reply back until the test opens them,
 * which fixes the order of events without sleeping. The cases cover HTTP statuses, transport
 * failures, aborting, tasks that wait for a request, local files, and downloads into a file with
 * digests, a size cap and resuming.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/App.h"
#include "engine/Files.h"
#include "engine/SceneObject.h"
#include "engine/TestApp.h"
#include "engine/net/WebRequest.h"
#include "support/TestHttpServer.h"

using namespace engine;
using testsupport::HttpReply;
using testsupport::HttpRequestRecord;
using testsupport::RunUntilNet;
using testsupport::TestHttpServer;

namespace {

// Adds nothing to Behaviour; it gives the tests a component to start tasks on, so that a task
// belongs to a scene object.
struct Host : Behaviour {};

class WebRequestTest : public ::testing::Test {
 protected:
  // Sends and waits for completion, stepping frames of the virtual clock.
  void Finish(WebRequest& r) {
    // A failed ASSERT leaves only this function, not the test that called it, so the checks after
    // a call to Finish still run on an unfinished request.
    r.Send();
    ASSERT_TRUE(RunUntilNet(app, [&] { return r.isDone(); })) << r.url();
  }
  std::string WriteFile(const std::string& name, const std::string& bytes) {
    std::string path = app.root() + "/" + name;
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Members are destroyed in reverse order, so the server goes before the app, and the requests
  // local to a test go before both.
  TestApp app;
  TestHttpServer server;
};

TEST_F(WebRequestTest, SendsMethodHeadersAndBody) {
  struct Case {
    std::string method, body;
  };
  const Case cases[] = {{"GET", ""},  {"POST", "a=1&b=2"}, {"PUT", "{\"raw\": \"\xE4\xB8\xAD\"}"},
                        {"POST", ""}, {"DELETE", ""},      {"PATCH", "x"}};
  // The route takes any method and answers 201 with the method's name, which shows that the reply
  // belongs to this request and that success is not limited to 200.
  server.On("*", "/echo", [](const HttpRequestRecord& r) { return HttpReply{201, "got " + r.method}; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + " " + c.body);
    WebRequest r(server.Url("/echo"), c.method, c.body);
    r.SetRequestHeader("X-First", "1");
    r.SetRequestHeader("Content-Type", "application/json");
    r.SetRequestHeader("x-first", "again");  // same name: replaces, keeps its place
    ASSERT_EQ(r.requestHeaders().size(), 2u);
    EXPECT_EQ(r.requestHeaders()[0], (std::pair<std::string, std::string>{"X-First", "again"}));
    Finish(r);
    HttpRequestRecord got = server.requests().back();
    EXPECT_EQ(got.method, c.method);
    EXPECT_EQ(got.body, c.body);
    EXPECT_EQ(got.Header("X-First"), "again");
    EXPECT_EQ(got.Header("Content-Type"), "application/json");
    // With an Expect header the client would ask for the server's consent before sending the body;
    // the request must go out without one.
    EXPECT_FALSE(got.HasHeader("Expect"));
    EXPECT_EQ(r.result(), WebRequestResult::Success);
    EXPECT_EQ(r.responseCode(), 201);
    EXPECT_EQ(r.text(), "got " + c.method);
    EXPECT_EQ(r.error(), "");
    EXPECT_EQ(r.downloadedBytes(), r.data().size());
  }
}

TEST_F(WebRequestTest, ResultFollowsStatusAndKeepsErrorBodies) {
  struct Case {
    int status;
    WebRequestResult result;
    std::string error;
  };
  // The line between success and error runs between 399 and 400. For an error status the message
  // is the status line of the reply.
  const Case cases[] = {{200, WebRequestResult::Success, ""},
                        {204, WebRequestResult::Success, ""},
                        {399, WebRequestResult::Success, ""},
                        {400, WebRequestResult::ProtocolError, "HTTP/1.1 400 Bad Request"},
                        {404, WebRequestResult::ProtocolError, "HTTP/1.1 404 Not Found"},
                        {500, WebRequestResult::ProtocolError, "HTTP/1.1 500 Internal Server Error"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // A 204 reply carries no body by definition, so none is set up or expected.
    std::string body = c.status == 204 ? "" : "body " + std::to_string(c.status);
    server.Reply("GET", "/s", {c.status, body, "text/plain", {{"X-Reply", "yes"}}});
    auto r = WebRequest::Get(server.Url("/s"));
    Finish(*r);
    EXPECT_EQ(r->result(), c.result);
    EXPECT_EQ(r->responseCode(), c.status);
    EXPECT_EQ(r->error(), c.error);
    EXPECT_EQ(r->text(), body);
    // The server sends "X-Reply"; header names are looked up without regard to case.
    EXPECT_EQ(r->GetResponseHeader("x-reply"), "yes");
  }
}

TEST_F(WebRequestTest, FollowsRedirects) {
  // The Location is only a path, so it has to be resolved against the address of the first
  // request.
  server.Reply("GET", "/old", {302, "", "text/plain", {{"Location", "/new"}}});
  server.Reply("GET", "/new", {200, "moved here"});
  auto r = WebRequest::Get(server.Url("/old"));
  Finish(*r);
  EXPECT_EQ(r->result(), WebRequestResult::Success);
  EXPECT_EQ(r->responseCode(), 200);
  EXPECT_EQ(r->text(), "moved here");
  // Both hops reach the server, but the request reports only the last one.
  EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(WebRequestTest, TransportFailuresAreConnectionErrors) {
  std::string deadUrl;
  {
    // The server is gone at the end of this block, which leaves a well-formed address with no
    // listener behind it.
    TestHttpServer gone;
    deadUrl = gone.Url("/x");
  }
  // The last field makes the server drop the connection after 400 of the 1000 bytes it announced.
  server.Reply("GET", "/half", {200, std::string(1000, 'h'), "application/octet-stream", {}, 400});
  struct Case {
    std::string url;
    uint64_t bytes;
  };
  const Case cases[] = {
      {deadUrl, 0},                                                      // nobody listens
      {server.Url("/half"), 400},                                        // dropped half-way
      {"https://127.0.0.1:" + std::to_string(server.port()) + "/x", 0},  // not a TLS server
      {"gopher://127.0.0.1/", 0},                                        // not a protocol we speak
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    auto r = WebRequest::Get(c.url);
    Finish(*r);
    EXPECT_EQ(r->result(), WebRequestResult::ConnectionError);
    EXPECT_NE(r->error(), "");
    // Bytes that arrived before the failure stay counted, so the half-sent reply reports 400.
    EXPECT_EQ(r->downloadedBytes(), c.bytes);
  }
}

TEST_F(WebRequestTest, UndecodableBodyIsADataProcessingError) {
  // The status is 200 and the transfer completes, but the body is not the gzip data its header
  // promises. This separates a decoding failure from a connection failure.
  server.Reply("GET", "/z", {200, "this is not gzip at all", "text/plain", {{"Content-Encoding", "gzip"}}});
  auto r = WebRequest::Get(server.Url("/z"));
  Finish(*r);
  EXPECT_EQ(r->result(), WebRequestResult::DataProcessingError);
  EXPECT_NE(r->error(), "");
}

TEST_F(WebRequestTest, BytesReceivedAreVisibleWhileRunning) {
  testsupport::Gate& rest = server.MakeGate();
  HttpReply reply{200, std::string(3000, 'p'), "application/octet-stream"};
  // The server sends 1000 bytes and waits at the gate, so the request stays at a known point for
  // as long as the checks need.
  reply.pauseAfter = 1000;
  reply.resume = &rest;
  server.Reply("GET", "/slow", reply);
  auto r = WebRequest::Get(server.Url("/slow"));
  r->Send();
  ASSERT_TRUE(RunUntilNet(app, [&] { return r->downloadedBytes() == 1000; }));
  EXPECT_FALSE(r->isDone());
  EXPECT_EQ(r->result(), WebRequestResult::InProgress);
  // The progress is a share of the announced length, so a third of the body gives 1000 / 3000.
  EXPECT_FLOAT_EQ(r->downloadProgress(), 1000.f / 3000.f);
  EXPECT_EQ(r->data(), "");  // the body is published once, on completion
  rest.Open();
  ASSERT_TRUE(RunUntilNet(app, [&] { return r->isDone(); }));
  EXPECT_EQ(r->result(), WebRequestResult::Success);
  EXPECT_EQ(r->data(), std::string(3000, 'p'));
  EXPECT_FLOAT_EQ(r->downloadProgress(), 1.f);
}

TEST_F(WebRequestTest, AbortEndsAtOnceAndDestructionAborts) {
  testsupport::Gate& hold = server.MakeGate();
  server.On("GET", "/hold", [&](const HttpRequestRecord&) {
    hold.Wait();
    return HttpReply{200, "late"};
  });
  auto aborted = WebRequest::Get(server.Url("/hold"));
  aborted->Send();
  auto dropped = WebRequest::Get(server.Url("/hold"));
  dropped->Send();
  // Both requests must have reached the server before one is aborted and the other destroyed;
  // otherwise the test might only cover requests that had not started.
  ASSERT_TRUE(server.WaitForRequests(2));
  aborted->Abort();
  // No frame is stepped in between: Abort itself completes the request.
  EXPECT_TRUE(aborted->isDone());
  EXPECT_EQ(aborted->result(), WebRequestResult::ConnectionError);
  EXPECT_EQ(aborted->error(), "Request aborted");
  dropped.reset();
  // Opened only after both requests have ended on the client's side, so their answers come too
  // late.
  hold.Open();
  // A request after the aborted ones still goes through the same worker.
  server.Reply("GET", "/after", {200, "fine"});
  auto after = WebRequest::Get(server.Url("/after"));
  Finish(*after);
  EXPECT_EQ(after->text(), "fine");
  // A few more frames give a late answer the chance to arrive before the final checks.
  app.Step(3);
  EXPECT_EQ(aborted->text(), "");  // the late answer never lands in an aborted request
  EXPECT_EQ(aborted->error(), "Request aborted");
}

TEST_F(WebRequestTest, FrameTasksSeeCompletionsInTheOrderTheyHappen) {
  testsupport::Gate& slow = server.MakeGate();
  server.On("GET", "/slow", [&](const HttpRequestRecord&) {
    slow.Wait();
    return HttpReply{200, "slow"};
  });
  server.Reply("GET", "/fast", {200, "fast"});
  std::vector<std::string> order;
  // The path is taken by value because the coroutine outlives the call: a reference to the
  // temporary string would dangle after the first suspension. The captures live in the lambda
  // object, not in the coroutine, so fetch must also outlive its tasks.
  auto fetch = [&](std::string path) -> Task {
    auto r = WebRequest::Get(server.Url(path));
    r->Send();
    co_await r->UntilDone();
    order.push_back(r->text());
  };
  Host* host = SceneObject::Create("host")->AddComponent<Host>();
  host->StartTask(fetch("/slow"));
  host->StartTask(fetch("/fast"));
  // The slow request starts first but is held at its gate, so only the fast one can finish here.
  // The order follows completion, not the start.
  ASSERT_TRUE(RunUntilNet(app, [&] { return order.size() == 1; }));
  EXPECT_EQ(order, std::vector<std::string>{"fast"});
  slow.Open();
  ASSERT_TRUE(RunUntilNet(app, [&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<std::string>{"fast", "slow"}));
}

TEST_F(WebRequestTest, DestroyingTheHostAbortsItsRequest) {
  testsupport::Gate& hold = server.MakeGate();
  server.On("GET", "/hold", [&](const HttpRequestRecord&) {
    hold.Wait();
    return HttpReply{200, "late"};
  });
  bool called = false;
  auto fetch = [&]() -> Task {
    // The request is held by the coroutine's own frame, so it is released when the task is
    // destroyed along with its host.
    auto r = WebRequest::Get(server.Url("/hold"));
    r->Send();
    co_await r->UntilDone();
    called = true;
  };
  SceneObject* o = SceneObject::Create("host");
  o->AddComponent<Host>()->StartTask(fetch());
  ASSERT_TRUE(server.WaitForRequests(1));
  App::Current().Destroy(o);
  // These frames let the destruction take effect before the gate opens. The later ones would
  // resume the task if anything were left of it.
  app.Step(2);
  hold.Open();
  app.Step(2);
  EXPECT_FALSE(called);
}

TEST_F(WebRequestTest, ReadsLocalFiles) {
  // The length is given because the bytes contain a NUL, at which a plain C string would end.
  std::string bytes("bin\0ary\xff", 8);
  // The name holds a space, # and %, which stand for themselves in a bare path but must be written
  // %20, %23 and %25 in a file URL.
  std::string plain = WriteFile("a b#%.bin", bytes);
  std::string bom = WriteFile("bom.json", "\xEF\xBB\xBF{\"k\":1}");
  struct Case {
    std::string url, data;
  };
  const Case cases[] = {
      {plain, bytes},                                        // a bare path
      {"file://" + app.root() + "/a%20b%23%25.bin", bytes},  // a file URL, escaped
      {bom, "\xEF\xBB\xBF{\"k\":1}"},                        // text() drops the mark below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    auto r = WebRequest::Get(c.url);
    Finish(*r);
    EXPECT_EQ(r->result(), WebRequestResult::Success);
    EXPECT_EQ(r->data(), c.data);
    EXPECT_EQ(r->downloadedBytes(), c.data.size());
  }
  auto textual = WebRequest::Get(bom);
  Finish(*textual);
  EXPECT_EQ(textual->text(), "{\"k\":1}");

  // The last entry is a directory: it exists but cannot be read as a file, and fails in the same
  // way as a missing one.
  for (std::string missing : {app.root() + "/nope.txt", "file://" + app.root() + "/nope.txt", app.root()}) {
    SCOPED_TRACE(missing);
    auto r = WebRequest::Get(missing);
    Finish(*r);
    EXPECT_EQ(r->result(), WebRequestResult::ConnectionError);
    EXPECT_NE(r->error().find(app.root()), std::string::npos) << r->error();
  }
}

TEST_F(WebRequestTest, LocalFilesStreamCapAndDigestLikeDownloads) {
  // Several read chunks' worth, so the file arrives in pieces.
  std::string big(700000, '\0');
  // The product alone repeats every 256 bytes; the shifted term changes it every 512, so that
  // pieces written in the wrong order would show.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 13 + (i >> 9));
  std::string source = WriteFile("bundle.bin", big);
  server.Reply("GET", "/bundle.bin", {200, big, "application/octet-stream"});
  std::string target = app.dataPath() + "/bundle.part";

  // The same body over HTTP gives the digests to expect.
  auto remote = WebRequest::Get(server.Url("/bundle.bin"));
  remote->SetBodyDigests(true);
  Finish(*remote);
  ASSERT_EQ(remote->result(), WebRequestResult::Success);
  ASSERT_EQ(remote->bodySha256().size(), 64u);

  // A resumed download of a local file starts over rather than appending.
  std::ofstream(target, std::ios::binary) << "stale bytes of an earlier attempt";
  auto local = WebRequest::Get("file://" + source);
  local->SetDownloadPath(target);
  local->SetBodyDigests(true);
  local->SetResumeDownload(true);
  // The cap is inclusive: a file of exactly this size passes, while the cap of 699999 below fails
  // it.
  local->SetMaxBytes(big.size());
  Finish(*local);
  EXPECT_EQ(local->result(), WebRequestResult::Success) << local->error();
  EXPECT_EQ(local->error(), "");
  // A local file has no HTTP status, so the code stays 0 even on success.
  EXPECT_EQ(local->responseCode(), 0);
  EXPECT_EQ(local->data(), "");
  EXPECT_EQ(local->downloadedBytes(), big.size());
  // Nothing counts as resumed, and the comparison of the target below shows that the stale bytes
  // were replaced.
  EXPECT_EQ(local->resumedBytes(), 0u);
  EXPECT_EQ(ReadFileText(target), big);
  EXPECT_EQ(local->bodyMd5(), remote->bodyMd5());
  EXPECT_EQ(local->bodySha256(), remote->bodySha256());

  // One byte over the cap fails the read and leaves no file.
  auto capped = WebRequest::Get(source);
  capped->SetDownloadPath(target);
  capped->SetMaxBytes(big.size() - 1);
  Finish(*capped);
  EXPECT_EQ(capped->result(), WebRequestResult::DataProcessingError);
  EXPECT_NE(capped->error().find("limit"), std::string::npos) << capped->error();
  // The target held the complete file from the download before, so this shows that the failure
  // removes what was already there.
  EXPECT_FALSE(FileExists(target));

  // Into memory, an empty file is an empty success.
  auto empty = WebRequest::Get(WriteFile("empty.txt", ""));
  empty->SetBodyDigests(true);
  Finish(*empty);
  EXPECT_EQ(empty->result(), WebRequestResult::Success);
  EXPECT_EQ(empty->data(), "");
  // This is the MD5 of no bytes at all: an empty body still gets its digest.
  EXPECT_EQ(empty->bodyMd5(), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST_F(WebRequestTest, DownloadsIntoAFile) {
  std::string big(300000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  server.Reply("GET", "/big", {200, big, "application/octet-stream"});
  server.Reply("GET", "/missing", {404, "no such bundle"});
  std::string target = app.dataPath() + "/big.part";

  auto ok = WebRequest::Get(server.Url("/big"));
  ok->SetDownloadPath(target);
  Finish(*ok);
  EXPECT_EQ(ok->result(), WebRequestResult::Success);
  EXPECT_EQ(ok->data(), "");
  EXPECT_EQ(ok->downloadedBytes(), big.size());
  EXPECT_EQ(ReadFileText(target), big);

  // Failures leave no file behind, not even a truncated old one.
  auto notFound = WebRequest::Get(server.Url("/missing"));
  // The target still holds the good download from above, and the 404 body must neither replace it
  // nor leave it in place.
  notFound->SetDownloadPath(target);
  Finish(*notFound);
  EXPECT_EQ(notFound->result(), WebRequestResult::ProtocolError);
  EXPECT_FALSE(FileExists(target));

  auto unwritable = WebRequest::Get(server.Url("/big"));
  // Missing folders are not created for a download; the error names the path instead.
  unwritable->SetDownloadPath(app.dataPath() + "/no/such/folder/big.part");
  Finish(*unwritable);
  EXPECT_EQ(unwritable->result(), WebRequestResult::DataProcessingError);
  EXPECT_NE(unwritable->error().find("no/such/folder"), std::string::npos) << unwritable->error();
}

// Bodies of several 1 MiB blocks are written and hashed on threads beside the transfer, smaller
// ones at their end: either way the file, the digests, a resume and a failing disk come out as
// for any download.
TEST_F(WebRequestTest, LargeAndSmallBodiesAreWrittenHashedAndResumedAlike) {
  // The first size stays far below one block. The second is 3158073 bytes, three whole blocks and
  // a remainder, so the last block is a partial one.
  for (size_t size : {size_t{5000}, size_t{(3u << 20) + 12345}}) {
    SCOPED_TRACE(size);
    std::string body(size, '\0');
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 31 + (i >> 11));
    server.Reply("GET", "/body", {200, body, "application/octet-stream"});
    const std::string target = app.dataPath() + "/body.part";
    // The app is shared by both sizes, so the file of the first round has to go before the second.
    std::filesystem::remove(target);

    auto inMemory = WebRequest::Get(server.Url("/body"));
    inMemory->SetBodyDigests(true);
    Finish(*inMemory);
    ASSERT_EQ(inMemory->result(), WebRequestResult::Success) << inMemory->error();
    // Compared as a truth value so that a failure does not print megabytes of body.
    ASSERT_TRUE(inMemory->data() == body);

    auto whole = WebRequest::Get(server.Url("/body"));
    whole->SetDownloadPath(target);
    whole->SetBodyDigests(true);
    Finish(*whole);
    ASSERT_EQ(whole->result(), WebRequestResult::Success) << whole->error();
    EXPECT_TRUE(ReadFileText(target) == body);
    EXPECT_EQ(whole->bodyMd5(), inMemory->bodyMd5());
    EXPECT_EQ(whole->bodySha256(), inMemory->bodySha256());

    // Resumed from more than half of it, the kept bytes hashed again and the rest appended; the
    // next request into the same file follows at once.
    const size_t kept = size / 2 + 7;
    // The kept part is 2507 of 5000 bytes, or 1579043 of 3158073. The latter is more than one
    // block and ends inside another, so both hashing and appending go on from the middle of a
    // block.
    std::ofstream(target, std::ios::binary | std::ios::trunc) << body.substr(0, kept);
    auto resumed = WebRequest::Get(server.Url("/body"));
    resumed->SetDownloadPath(target);
    resumed->SetResumeDownload(true);
    resumed->SetBodyDigests(true);
    Finish(*resumed);
    ASSERT_EQ(resumed->result(), WebRequestResult::Success) << resumed->error();
    EXPECT_EQ(resumed->resumedBytes(), kept);
    // The range is open-ended and starts at the first byte that is missing, since offsets count
    // from 0.
    EXPECT_EQ(server.requests().back().Header("Range"), "bytes=" + std::to_string(kept) + "-");
    EXPECT_TRUE(ReadFileText(target) == body);
    EXPECT_EQ(resumed->bodyMd5(), inMemory->bodyMd5());
    EXPECT_EQ(resumed->bodySha256(), inMemory->bodySha256());

    // A disk that is full: the write error is the request's, and the file goes.
    const std::string full = app.dataPath() + "/full.part";
    std::filesystem::remove(full);
    // On Linux /dev/full can be opened, but every write to it fails for lack of space, so the
    // error comes from writing and not from opening.
    std::filesystem::create_symlink("/dev/full", full);
    auto failing = WebRequest::Get(server.Url("/body"));
    failing->SetDownloadPath(full);
    failing->SetBodyDigests(true);
    Finish(*failing);
    EXPECT_EQ(failing->result(), WebRequestResult::DataProcessingError);
    EXPECT_NE(failing->error().find("Cannot write '" + full + "'"), std::string::npos) << failing->error();
    // Looks at the link itself rather than what it points to, since /dev/full goes on existing
    // after the link is removed.
    EXPECT_FALSE(std::filesystem::is_symlink(full));
  }
}

TEST_F(WebRequestTest, TimeOutEndsAStalledRequest) {
  testsupport::Gate& never = server.MakeGate();
  server.On("GET", "/stall", [&](const HttpRequestRecord&) {
    never.Wait();
    return HttpReply{200, "late"};
  });
  auto r = WebRequest::Get(server.Url("/stall"));
  // The gate opens only after the checks, so nothing but the time-out can end this request.
  r->SetTimeout(0.2);
  Finish(*r);
  EXPECT_EQ(r->result(), WebRequestResult::ConnectionError);
  // Lets the waiting handler return before the server is destroyed.
  never.Open();
}

TEST_F(WebRequestTest, SetUpAfterSendIsRefusedAndReleaseFreesTheBody) {
  server.Reply("GET", "/r", {200, "some body"});
  auto r = WebRequest::Get(server.Url("/r"));
  Finish(*r);
  EXPECT_THROW(r->SetRequestHeader("A", "b"), std::logic_error);
  EXPECT_THROW(r->SetMethod("POST"), std::logic_error);
  // This request was never sent, so the refusal concerns the name itself: a line break in it would
  // end the header line early.
  EXPECT_THROW(WebRequest("x", "GET").SetRequestHeader("Bad\r\nName", "v"), std::invalid_argument);
  EXPECT_EQ(r->text(), "some body");
  r->Release();
  EXPECT_EQ(r->text(), "");
  // Releasing gives up the body only; the outcome can still be read afterwards.
  EXPECT_EQ(r->result(), WebRequestResult::Success);
}

}  // namespace
