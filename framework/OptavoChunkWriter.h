// The disc library wrapper's image writer: chunks written on a thread of their own.
#pragma once
#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace Optavo {

// Writes the image's chunks on a thread of its own, one behind the reading: while chunk k is
// written the library reads chunk k+1 into the other half of the buffer. The file's bytes
// and their order are those of a plain read-write loop.
class ChunkWriter {
 public:
  explicit ChunkWriter(HANDLE file) : m_file(file), m_thread([this] { Run(); }) {}
  ~ChunkWriter() {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_quit = true;
    }
    m_cv.notify_all();
    m_thread.join();
  }
  ChunkWriter(const ChunkWriter&) = delete;
  ChunkWriter& operator=(const ChunkWriter&) = delete;

  // Waits for the chunk before to be written, then hands this one over. False (with the
  // Windows error, or 0 for a short write) when an earlier write failed.
  bool Submit(const BYTE* data, DWORD size, DWORD* error) {
    std::unique_lock<std::mutex> lock(m_lock);
    m_cv.wait(lock, [this] { return m_data == nullptr; });
    if (m_failed) {
      *error = m_error;
      return false;
    }
    m_data = data;
    m_size = size;
    m_cv.notify_all();
    return true;
  }
  // Waits until everything handed over is written. False as above.
  bool Drain(DWORD* error) {
    std::unique_lock<std::mutex> lock(m_lock);
    m_cv.wait(lock, [this] { return m_data == nullptr; });
    *error = m_error;
    return !m_failed;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
      m_cv.wait(lock, [this] { return m_quit || m_data != nullptr; });
      if (m_data == nullptr) return;
      const BYTE* data = m_data;
      const DWORD size = m_size;
      const bool skip = m_failed;
      lock.unlock();
      DWORD written = 0, error = 0;
      bool ok = true;
      if (!skip) {
        ok = WriteFile(m_file, data, size, &written, nullptr) && written == size;
        if (!ok) error = GetLastError();
      }
      lock.lock();
      if (!ok) {
        m_failed = true;
        m_error = error;
      }
      m_data = nullptr;
      m_cv.notify_all();
    }
  }

  HANDLE m_file;
  std::mutex m_lock;
  std::condition_variable m_cv;
  const BYTE* m_data = nullptr;
  DWORD m_size = 0;
  bool m_failed = false;
  DWORD m_error = 0;
  bool m_quit = false;
  std::thread m_thread;   // last: starts once the members above exist
};

}  // namespace Optavo
