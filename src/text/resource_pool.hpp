// Objects that are dear to make (a regular expression's JIT stack, a tokenizer) lent to one
// caller at a time and handed back for the next, instead of one per thread: a thread-local object
// with a destructor runs that destructor at thread exit, which some C++ runtimes (MinGW's among
// them) do after the thread's storage is already gone, and a server thread then crashes on its
// way out. A pool outlives every thread: it is made once and never destroyed.
#pragma once

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace ordovan::text {

template <typename T>
class ResourcePool {
 public:
  // The object lent; it goes back to the pool when the lease ends.
  class Lease {
   public:
    Lease(ResourcePool& pool, std::unique_ptr<T> item) : pool_(&pool), item_(std::move(item)) {}
    Lease(Lease&& other) noexcept = default;
    Lease& operator=(Lease&&) = delete;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() {
      if (item_) pool_->giveBack(std::move(item_));
    }
    T& operator*() const { return *item_; }
    T* operator->() const { return item_.get(); }

   private:
    ResourcePool* pool_;
    std::unique_ptr<T> item_;
  };

  // An idle object, or a new one when every object is lent. What the constructor throws is
  // passed on and the pool stays as it was.
  Lease lease() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!idle_.empty()) {
        std::unique_ptr<T> item = std::move(idle_.back());
        idle_.pop_back();
        return Lease(*this, std::move(item));
      }
    }
    return Lease(*this, std::make_unique<T>());
  }

  // The one pool of T for the whole process. Deliberately never destroyed: a thread still
  // running at exit may hold a lease, and nothing needs its objects freed then.
  static ResourcePool& shared() {
    static ResourcePool* const pool = new ResourcePool();
    return *pool;
  }

 private:
  void giveBack(std::unique_ptr<T> item) {
    const std::lock_guard<std::mutex> lock(mutex_);
    idle_.push_back(std::move(item));
  }

  std::mutex mutex_;
  std::vector<std::unique_ptr<T>> idle_;
};

}  // namespace ordovan::text
