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
  Changed,   // the object was renamed, moved or edited; with no object, the diagram itself
  Removing,  // the object is still whole and listed, and is freed right after the notice
};

// One change of one object of a diagram: at most one of the four pointers is set. None is
// set only for a Changed notice of the diagram as a whole (its name, setup or font, or a
// move or arrangement of many objects at once).
struct TChangeNotice {
  TChangeKind Kind;
  TDomain* Domain = nullptr;
  TEntity* Entity = nullptr;
  TRelation* Relation = nullptr;
  TTextLabel* Label = nullptr;
};

// The Changed notices of a change that no surface operation announces itself.
inline TChangeNotice ChangeOf(TDomain* d) { return {.Kind = TChangeKind::Changed, .Domain = d}; }
inline TChangeNotice ChangeOf(TEntity* e) { return {.Kind = TChangeKind::Changed, .Entity = e}; }
inline TChangeNotice ChangeOf(TRelation* r) { return {.Kind = TChangeKind::Changed, .Relation = r}; }
inline TChangeNotice ChangeOf(TTextLabel* l) { return {.Kind = TChangeKind::Changed, .Label = l}; }
inline TChangeNotice ChangeOfDiagram() { return {.Kind = TChangeKind::Changed}; }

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
