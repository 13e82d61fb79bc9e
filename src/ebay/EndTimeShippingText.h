#pragma once
// Texts cut out of eBay pages that become an auction's end time or shipping cost.
#include <string>

class CAuctionItem;

// Shipping cost values that are not amounts.

// Reads the end date and time out of an item page's end-time element (the
// element text is used as scratch and changed) and stores it. 0 stored, 204
// or 205 no readable time, 1 an element without a date.
int ReadEndTimeText(std::string& element, CAuctionItem& auction, std::string& work, std::string& date,
                    std::string& time);
// Stores "Mmm-dd-yy hh:mm:ss ZZZ" (or the UK day-first form with GMT/BST) as
// the auction's end time in eBay's time; 0 or the date reader's 204.
int ApplyEndTimeText(const std::string& text, CAuctionItem& auction);
// A shipping amount or one of the special shipping words; 0 stored, 276 when
// the text says nothing known. The text is changed in place.
int ApplyShippingText(std::string& text, CAuctionItem& auction);
