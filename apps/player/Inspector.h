#pragma once
// The player's live inspector (--inspect): a small HTTP server on 127.0.0.1 that serves one web
// page and answers it about the running game: the scene tree, an object's components and their
// fields (editable), a Lua console, the log and the frame times.
//
// Threads: the server runs on threads of its own and never touches an engine object. Every
// request that reads or changes the game is queued as a job and run by the main loop between
// frames (Service), and the server thread waits for its answer. The log arrives on the logging
// thread and the frame times from Service; both go into bounded rings under a lock, which the
// event stream reads.
//
// Every request must carry the token printed at the start (the page's address has it), and a
// request whose Host header does not name the loopback address is refused, so a web page that
// rebinds its name to 127.0.0.1 cannot talk to it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/render/Renderer.h"

namespace player {

class Inspector {
 public:
  // What the player can do for a picture of the frame: `request` asks that the next frame be drawn
  // into the PNG file given (an empty name takes the request back). Empty when nothing can draw.
  using PictureRequest = std::function<void(const std::string& png)>;

  Inspector();
  ~Inspector();
  Inspector(const Inspector&) = delete;
  Inspector& operator=(const Inspector&) = delete;

  // Binds 127.0.0.1:`port` (0: a free port) and starts serving; "" when it runs, else why not.
  std::string Start(int port, std::string scratchFolder);
  // The page's address with its token, once started.
  const std::string& address() const;
  const std::string& token() const;

  void SetPictureRequest(PictureRequest request);
  // Wraps the renderer the app will draw with, so the frame times tell the drawing apart.
  std::unique_ptr<engine::Renderer> WrapRenderer(std::unique_ptr<engine::Renderer> inner);

  // The main loop calls these around every frame: BeginFrame before RunFrame, Service after it
  // (it records the frame's times and runs the queued jobs).
  void BeginFrame();
  void Service();

  // Stops the server; jobs still waiting are answered with an error. The destructor calls it.
  void Stop();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace player
