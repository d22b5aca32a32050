/*
 * Makes host reads fail with EIO under a paragraph store in slow mode and checks that the calling
 * thread gets run-time error 100. Each test loads the text while reads still work, arms the fault
 * just before the step under test, and disarms it before closing the store.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "database/paragraph_store.h"
#include "dos/dos_error.h"
#include "host/fault_seam.h"
#include "test_support.h"
#include "work/work_memory.h"

namespace korvada {
namespace {

using host::HostCall;
using host::KindBit;
using testing::QuietSettings;
using testing::ReadFile;
using testing::ScopedTempDir;
using testing::WriteFile;

TEST(ParagraphStoreFault, AReadFailedAheadEndsTheRunAtItsParagraph) {
  ScopedTempDir dir;
  WriteFile("KORVADA.TXT", "A1\r\n\r\nB1\r\n\r\n");
  const RunSettings settings = QuietSettings();
  WorkMemory memory(1 << 20);
  ParagraphStore store(settings, memory);
  ASSERT_TRUE(store.LoadText());
  // With -1 the store reads paragraph by paragraph instead of holding the file, so the announced
  // ones are read on workers.
  store.UseSlowMode(-1);
  store.Announce(1);
  store.Announce(2);
  int error = 0;
  {
    dos::DosTextWriter output("OUT");
    // The workers read only once the first paragraph is wanted.
    host::FailAlways(EIO, KindBit(HostCall::kRead));
    try {
      store.SeekParagraph(1);
      store.WriteParagraph(output, MakeFooter("F"));
    } catch (const dos::RunTimeError& failure) {
      error = failure.code();
    }
    host::DisarmFault();
    output.Close();
  }
  store.Close();
  EXPECT_EQ(error, 100);
  // The error comes before any line or footer of paragraph 1 is written.
  EXPECT_EQ(ReadFile("OUT"), "");
}

TEST(ParagraphStoreFault, AFailedReadOfTheWholeFileEndsTheRun) {
  ScopedTempDir dir;
  // LF line ends: read into memory, not mapped.
  WriteFile("KORVADA.TXT", "A1\n\nB1\n\n");
  const RunSettings settings = QuietSettings();
  WorkMemory memory(1 << 20);
  ParagraphStore store(settings, memory);
  ASSERT_TRUE(store.LoadText());
  int error = 0;
  host::FailAlways(EIO, KindBit(HostCall::kRead));
  try {
    // Given the load's charge instead of -1, the store reads the whole file within this call, so
    // the fault strikes before any paragraph is sought.
    store.UseSlowMode(store.LoadCharge());
  } catch (const dos::RunTimeError& failure) {
    error = failure.code();
  }
  host::DisarmFault();
  store.Close();
  EXPECT_EQ(error, 100);
}

}  // namespace
}  // namespace korvada
