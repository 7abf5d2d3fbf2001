/*
 * Declares the window program's test classes, which main creates and runs one after another
 * through QTest::qExec. Qt Test finds the private slots by way of Q_OBJECT and runs them in the
 * order declared, so a slot needs no other registration, while a new class also needs its own line
 * in main. Class names matter at run time: TRAXELO_UI_ONLY is compared with the part after the
 * last `::`, and the other classes are then skipped.
 */
#pragma once

#include <QObject>

namespace traxelo::testing {

class MainWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void startsAsDesigned();
  void loadingEightDisablesAndRemovalReenables();
  void cancelAddsNothing();
  // A slot ending in `_data` is no test of its own: Qt Test calls it first to fill a table, then
  // runs the slot of the same name once for each row. The two names must stay in step.
  void failedLoadLeavesNothing_data();
  void failedLoadLeavesNothing();
  void statsAndRemoveFollowTheSelection();
  void removeAndStatsNeverActOnAMissingItem();
  void takingFocusSelectsNothing_data();
  void takingFocusSelectsNothing();
  void clickingAnEmptySpotOfTheListSelectsNothing();
  void scrollBarKeysMoveTheWayTheyPoint_data();
  void scrollBarKeysMoveTheWayTheyPoint();
  void removalLeavesNoItemHighlighted();
  void groupBoxFramesRunThroughTheirCaptions();
  void zoomThumbIsTwentyAcross();
  void removingTheHighlightedItemMovesTheNextIntoPlace_data();
  void removingTheHighlightedItemMovesTheNextIntoPlace();
  void zoomSetsScrollRangeAndLabel_data();
  void zoomSetsScrollRangeAndLabel();
  void loweringZoomPullsScrollPositionBack();
  void resizeFollowsClientWidth();
  void uncheckingAReplayHidesItAndMovesLaterRowsUp();
  void channelBoxesRedraw();
  void commandLineFilesLoadLikeTheButton();
  void aboutAndHelpOpenTheSameBox();
  void waldoTogglesBetweenHotSpotAndPicture();
  void closingTheMainWindowEndsWhileDialogsAreOpen();
};

class InfoBoxTest : public QObject {
  Q_OBJECT
 private slots:
  void showsStatisticsAndColour_data();
  void showsStatisticsAndColour();
  void pureRedIsDrawnAfterClose();
  void cancelledColourChangesNothing();
  void colourForARemovedReplayDoesNothing();
  void reopeningForAnotherReplayRefills();
  void minimisedBoxesComeBackWhenOpenedAgain();
};

class GraphInputTest : public QObject {
  Q_OBJECT
 private slots:
  void hoverShowsReadoutWithoutRedrawing();
  void readoutListsTheBytesUnderThePointer();
  void tooltipGivesWayToTheReadout();
  void clicksSetMarkersAndEscClears();
  void markerFiguresMatchTheInfobox();
  void wheelZoomsAtThePointer_data();
  void wheelZoomsAtThePointer();
  void shiftWheelAndDragScroll();
  void graphKeysZoomAndScroll();
  void savedPictureIsTheRender();
  void contextMenuOffersExportAndReset();
  void windowShortcuts();
  void offsetKeysMoveTheCurrentReplay();
  void timeOffsetDialogSetsWholeSamples();
  void warpAndDeltaFromKeysAndMenu();
  void lineUpGivesTheTwinTheReferencesOffset();
};

class FilesAndLegendTest : public QObject {
  Q_OBJECT
 private slots:
  void dropLoadsEachFileLikeTheButton_data();
  void dropLoadsEachFileLikeTheButton();
  void dragWithoutALocalFileIsRefused_data();
  void dragWithoutALocalFileIsRefused();
  void openDialogErrorKeepsTheMessageAlone();
  void legendSwatchShowsTheGraphColour();
};

class AboutBoxTest : public QObject {
  Q_OBJECT
 private slots:
  void showsTheReadmeLines_data();
  void showsTheReadmeLines();
  void reopeningReplacesTheLines();
  void missingReadmeDoesNothingVisible();
  void readmeIsFoundBesideOrUnderShare_data();
  void readmeIsFoundBesideOrUnderShare();
  void installedBoxShowsTheSharedReadme();
  void aLongReadmeIsCutAtALineEnd();
  void aReadmeThatIsNoRegularFileCountsAsMissing();
};

class AnalysisWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void opensFromTheMenuAndF3Once();
  void changesInEitherWindowShowInTheOther();
  void itsTimeRangeIsItsOwn();
  void savedPictureIsTheCommandLines_data();
  void savedPictureIsTheCommandLines();
  void copyPutsAnOpaquePngOnTheClipboard();
  void readoutShowsWholeNamesInOneColumn();
};

class SessionViewTest : public QObject {
  Q_OBJECT

 private slots:
  void designedNamesAreObjectNames();
  void changesMadeElsewhereShowInTheControls();
};

class WindowKeysTest : public QObject {
  Q_OBJECT

 private slots:
  // Sends keys to the list, both bars, a check box and the load button. The W key starts an
  // alignment, so the test waits for that to finish before its windows go.
  void graphKeysWorkWhereNoControlUsesThem();
  // A current row is not enough: focus makes row 0 current without selecting it, and both offsets
  // must stay 0.
  void bracketsActOnTheSelectedReplayOnly();
  // A mouse focus event uses up the click that follows it; focus by Tab does not.
  void clickThatFocusesTheGraphMarksNothing();
  // Offsets are reset before each place is tried, so every result counts from zero. The offsets at
  // x 60 and 480 must also differ, or a line-up that ignored the place could pass.
  void lineUpHappensWhereAsked();
  // Looks for two colours on screen, the navy 0x800000 itself and its lightened form, since swatch
  // and name are drawn differently.
  void pictureAndReadoutFollowTheCurrentReplay();
};

class StartupTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs a table through the parser alone, without opening a window.
  void argumentsAreSortedBeforeQtSeesThem();
  void fileNamesThatAreNotUtf8Open();
  void failedFilesShareOneBox();
};

class AlignerTest : public QObject {
  Q_OBJECT

 private slots:
  void onlyTheCurrentReferencesPairsAreStarted();
  void outOfMemoryIsReportedAndTheRunStaysUnwarped();
  void quittingDoesNotWaitForTheAlignment();
};

class CoachPanelTest : public QObject {
  Q_OBJECT
 private slots:
  void tableLeadsWithTheBiggestLoss();
  void rowClickZoomsToTheStretchAndSetsMarkers();
  void minimumLossFiltersTheRows();
  void exportWritesTheCommandLinesCsv();
  void withWarpTheFirstOtherRunIsCoached();
  void cornerBandsAreTheCommandLines();
};

}  // namespace traxelo::testing
