// A cell's place and a rectangle of cells as the command line gives them: --region and --at
// read and checked.

#include "model/cell_place.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using test_support::error_text;

// The four numbers are the first corner and then the last one, column before row, and both corners
// belong to the rectangle: "3,4,12,4" is ten columns of a single row. The other inputs touch both
// limits, 1 and 100, which must still be accepted.
TEST(CellPlace, RegionAndPlaceAreRead) {
    EXPECT_EQ(parse_region("3,4,12,4"), (CellRect{3, 4, 12, 4}));
    EXPECT_EQ(parse_region("1,1,100,100"), (CellRect{1, 1, 100, 100}));
    EXPECT_EQ(parse_cell_place("--at", "12,10"), (Cell{12, 10}));
    EXPECT_EQ(parse_cell_place("--at", "100,1"), (Cell{100, 1}));
}

TEST(CellPlace, BadValuesAreRefusedWithTheOptionAndWhatItTakes) {
    struct Case {
        std::string region;
        std::string error;
    };
    const std::string region_form = "four whole numbers C1,R1,C2,R2: the first and last column "
                                    "and row, from 1";
    // Three refusals are told apart. A wrong count, a letter or an empty field gets the form
    // message; 0 and 101 are well-formed numbers, so they get the range message; corners in range
    // but reversed, in columns (5 > 4) or in rows (5 > 4), get the order message.
    const Case cases[] = {
        {"1,2,3", "invalid value '1,2,3' for option '--region': " + region_form},
        {"1,2,3,4,5", "invalid value '1,2,3,4,5' for option '--region': " + region_form},
        {"1,a,3,4", "invalid value '1,a,3,4' for option '--region': " + region_form},
        {"1,,3,4", "invalid value '1,,3,4' for option '--region': " + region_form},
        {"0,1,3,4",
         "invalid value '0,1,3,4' for option '--region': columns and rows run from 1 to 100"},
        {"1,1,101,4",
         "invalid value '1,1,101,4' for option '--region': columns and rows run from 1 to 100"},
        {"5,1,4,4", "invalid value '5,1,4,4' for option '--region': the last column and row may "
                    "not come before the first"},
        {"1,5,4,4", "invalid value '1,5,4,4' for option '--region': the last column and row may "
                    "not come before the first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(error_text<std::invalid_argument>([&] { parse_region(c.region); }), c.error);
    }
    const std::string place_form = "two whole numbers C,R: a column and a row, from 1";
    // Here the member `region` carries the text of a place.
    const Case places[] = {
        {"5", "invalid value '5' for option '--at': " + place_form},
        {"5,6,7", "invalid value '5,6,7' for option '--at': " + place_form},
        {"5,x", "invalid value '5,x' for option '--at': " + place_form},
        {"5,0", "invalid value '5,0' for option '--at': columns and rows run from 1 to 100"},
    };
    for (const Case& c : places) {
        SCOPED_TRACE(c.error);
        // parse_cell_place is told the option's name and quotes it in the refusal, while
        // parse_region takes only the value and names --region itself.
        EXPECT_EQ(error_text<std::invalid_argument>([&] { parse_cell_place("--at", c.region); }),
                  c.error);
    }
}
