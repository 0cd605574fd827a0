// The walk through a folder's entries with a scripted viewer: which entries are shown,
// in which order, and when the walk ends.
#include "main/viewer/slide_show.h"

#include <gtest/gtest.h>

#include <vector>

#include "main/viewer/viewer_state.h"

namespace {

struct ScriptedViewer {
  std::vector<bool> loads;             // per entry: whether its picture loads
  std::vector<ShowOutcome> answers;    // per shown picture, in turn; then "leave"
  std::vector<int> visited;
  size_t next = 0;
  ShowOutcome operator()(int entry, bool slideShowOn) {
    visited.push_back(entry);
    if (visited.size() > 100) return {true, kViewLeave, false};  // bounds a runaway walk
    if (!loads[static_cast<size_t>(entry)]) return {false, kViewNone, slideShowOn};
    if (next < answers.size()) return answers[next++];
    return {true, kViewLeave, slideShowOn};
  }
};

int Walk(ScriptedViewer& v, int start, bool slideShow) {
  return WalkPictures(static_cast<int>(v.loads.size()), start, slideShow,
                      [&](int entry, bool on) { return v(entry, on); });
}

TEST(SlideShowTest, SingleViewMovesAndWraps) {
  ScriptedViewer v{{true, true, false, true}};
  v.answers = {{true, kViewNext, false}, {true, kViewNext, false}, {true, kViewPrevious, false},
               {true, kViewPrevious, false}};
  EXPECT_EQ(Walk(v, 1, false), 5);
  // 1 -> 2 fails -> 3 -> wraps to 0 -> previous wraps to 3 -> previous: 2 fails, so the
  // following entry 3, where the user leaves
  EXPECT_EQ(v.visited, (std::vector<int>{1, 2, 3, 0, 3, 2, 3}));
}

TEST(SlideShowTest, PreviousBeforeTheFirstPictureGoesToTheLast) {
  // Entry 0 is the folder's "..": Left on entry 1 goes round to the last entry, in the
  // single view and in the slide show.
  for (const bool slideShow : {false, true}) {
    SCOPED_TRACE(slideShow);
    ScriptedViewer v{{false, true, true, true}};
    v.answers = {{true, kViewPrevious, slideShow}, {true, kViewPrevious, slideShow}};
    Walk(v, 1, slideShow);
    EXPECT_EQ(v.visited, (std::vector<int>{1, 3, 2}));
  }
}

TEST(SlideShowTest, StartInTheSingleViewContinuesWithTheNextEntry) {
  ScriptedViewer v{{true, true, true, true, true, true, true, true}};
  v.answers = {{true, kViewNone, true}};  // Start pressed on entry 5, then the tick ends it
  Walk(v, 5, false);
  EXPECT_EQ(v.visited, (std::vector<int>{5, 6}));
}

TEST(SlideShowTest, SlideShowStartsOverOnlyWhenSomethingWasShown) {
  ScriptedViewer v{{false, true, false}};
  v.answers = {{true, kViewNext, true}, {true, kViewNext, true}, {true, kViewLeave, true}};
  EXPECT_EQ(Walk(v, 0, true), 3);
  EXPECT_EQ(v.visited, (std::vector<int>{0, 1, 2, 0, 1, 2, 0, 1}));
}

TEST(SlideShowTest, NothingLoadsEndsAfterOnePass) {
  ScriptedViewer none{{false, false, false}};
  EXPECT_EQ(Walk(none, 0, true), 0);
  EXPECT_EQ(none.visited, (std::vector<int>{0, 1, 2}));
  ScriptedViewer single{{false, false, false}};
  EXPECT_EQ(Walk(single, 1, false), 0);  // the single view does not cycle forever
  EXPECT_EQ(single.visited, (std::vector<int>{1, 2, 0}));
}

}  // namespace
