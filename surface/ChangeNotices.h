#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace tavix {

class TDomain;
class TEntity;
class TRelation;
class TTextLabel;

enum class TChangeKind : std::uint8_t {
  Added,     // the object has just joined its collection
  Changed,   // the object was renamed
  Removing,  // the object is still whole and listed, and is freed right after the notice
};

// One change of one object of a diagram: exactly one of the four pointers is set.
struct TChangeNotice {
  TChangeKind Kind;
  TDomain* Domain = nullptr;
  TEntity* Entity = nullptr;
  TRelation* Relation = nullptr;
  TTextLabel* Label = nullptr;
};

// Tells whoever holds on to objects of a diagram that one was added, changed or is about to
// be removed, so that holders drop what is removed instead of guessing from addresses.
// Subscribers are told in the order they subscribed; one may subscribe or end its
// subscription while a notice is being delivered, but must not add or delete objects.
class TChangeNotices {
 public:
  using THandler = std::function<void(const TChangeNotice&)>;

 private:
  struct TState;

 public:
  // Ends its subscription when it is destroyed or reset; outliving the notices is harmless.
  class TSubscription {
   public:
    TSubscription() = default;
    ~TSubscription() { Reset(); }
    TSubscription(TSubscription&& other) noexcept;
    TSubscription& operator=(TSubscription&& other) noexcept;
    TSubscription(const TSubscription&) = delete;
    TSubscription& operator=(const TSubscription&) = delete;

    void Reset();
    // Whether it still receives notices.
    bool Active() const;

   private:
    friend class TChangeNotices;
    TSubscription(std::weak_ptr<TState> state, std::uint64_t id) : state_(std::move(state)), id_(id) {}

    std::weak_ptr<TState> state_;
    std::uint64_t id_ = 0;
  };

  TChangeNotices();
  ~TChangeNotices();
  TChangeNotices(const TChangeNotices&) = delete;
  TChangeNotices& operator=(const TChangeNotices&) = delete;

  [[nodiscard]] TSubscription Subscribe(THandler handler);
  void Notify(const TChangeNotice& notice) const;
  std::size_t SubscriberCount() const;

 private:
  std::shared_ptr<TState> state_;
};

}  // namespace tavix
