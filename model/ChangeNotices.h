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
//
// A step of many model operations (a read, a merge, a reverse run, an arrangement) opens a
// batch: while one is open, Added and Changed notices are held, and when the outermost
// batch ends one Changed notice of the diagram goes out in their place, if any was held.
// Removing notices go out at once all the same, since holders must let go of an object
// before it is freed. A view that follows every object (to lay it out once at the end)
// subscribes to hear each notice as it happens, batched or not.
class TChangeNotices {
 public:
  using THandler = std::function<void(const TChangeNotice&)>;
  enum class THearing : std::uint8_t { Batched, Each };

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

  // Open while it lives; batches nest. Its end may deliver the diagram's Changed notice,
  // so it ends before the objects it announced are freed. What a subscriber throws then
  // (running out of memory) reaches the code that closed the batch, unless the batch ends
  // because something else is already thrown: that one goes on, and the notice is dropped.
  class TBatch {
   public:
    explicit TBatch(const TChangeNotices& notices) : TBatch(&notices) {}
    // No batch at all for nullptr (a step that turns out to be a single change).
    explicit TBatch(const TChangeNotices* notices);
    ~TBatch() noexcept(false);
    TBatch(const TBatch&) = delete;
    TBatch& operator=(const TBatch&) = delete;

   private:
    const TChangeNotices* notices_;
    int unwinding_;
  };

  TChangeNotices();
  ~TChangeNotices();
  TChangeNotices(const TChangeNotices&) = delete;
  TChangeNotices& operator=(const TChangeNotices&) = delete;

  [[nodiscard]] TSubscription Subscribe(THandler handler, THearing hearing = THearing::Batched);
  // A subscriber must not destroy these notices while it is being told.
  void Notify(const TChangeNotice& notice) const;
  std::size_t SubscriberCount() const;
  // Whether a batch is open.
  bool Batching() const { return batches_ > 0; }

 private:
  std::shared_ptr<TState> state_;
  // Batches open, and whether one of them held a notice back.
  mutable int batches_ = 0;
  mutable bool held_ = false;
};

}  // namespace tavix
