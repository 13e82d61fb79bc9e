/*
 * Holds the fixed HTML texts of the five quick start pages and of the licence agreement, which the
 * header exposes as extern constants for Qt text browsers to show. Nothing here is computed: the
 * compiler joins each text's adjacent literals into one string, so a page is edited by editing its
 * literals. The markup must stay valid rich text, because the viewer renders it as it stands.
 */
#include "dialogs/GuideTexts.h"

// The size 5 must match the extern declaration in the header. The pages run in this order:
// welcome, adding auctions, placing bids, the main screen and more information. Menu paths use
// &gt;, so the browser shows a literal > instead of reading the start of a tag. The snipe time,
// menu names and steps are plain text. Nothing here ties them to the program's settings or menus,
// so a renamed menu or a changed default has to be edited here as well.
const char* const kQuickStartPages[5] = {
    // Welcome: what the program needs.
    "<h2>Welcome to Quorvane</h2>"
    "<p>Quorvane places your bids on eBay auctions in the last seconds before they end, so that others have "
    "no time to answer them.</p>"
    "<p>To do that it needs two things:</p>"
    "<ul><li>a computer that is running and connected to the Internet when the auction ends (Quorvane keeps "
    "the computer awake while a bid is close and can wake it for a bid where the system allows it);</li>"
    "<li>your eBay account: enter it under <b>Tools &gt; Options &gt; Users</b> (<b>Tools &gt; eBay User</b> "
    "opens that page).</li></ul>"
    "<p><b>Tip:</b> if your connection goes through a proxy, set it under <b>Tools &gt; Options &gt; "
    "Internet</b>.</p>",
    // Adding auctions.
    "<h2>Adding auctions</h2>"
    "<p>There are several ways to add an auction to Quorvane:</p>"
    "<ul><li>press the Quorvane button of your browser while you view the auction;</li>"
    "<li>drag the auction's link from your browser onto Quorvane's window;</li>"
    "<li>type the item number or paste the auction's address into the box at the top and press Enter or "
    "<b>Add</b>;</li>"
    "<li>import many auctions at once from your eBay lists, from searches and sellers, or from a file "
    "(<b>Import</b> and <b>File &gt; Import</b>).</li></ul>",
    // Placing bids.
    "<h2>Placing bids</h2>"
    "<p>Quorvane places its snipes through a <b>bid group</b>:</p>"
    "<ol><li>select the auctions, right-click them and choose <b>Add to bid group</b>, then <b>New bid "
    "group</b> (or a group you made before);</li>"
    "<li>open the group: double-click the auction's cell in the Bid Group column, or press <b>Modify</b> in "
    "the list of bid groups that drops down from the button above the grid;</li>"
    "<li>on the group's Main page press <b>Group Bid</b>;</li>"
    "<li>choose <b>Snipe bid</b>, the time before the end, <b>My max bid</b> and your eBay ID, then press "
    "<b>Bid</b>.</li></ol>"
    "<p>Quorvane then bids for you that many seconds before each auction ends; <b>Instant bid</b> in the same "
    "window bids at once.</p>"
    "<p>eBay never charges more than needed to beat the next bidder, so your maximum price is only used when "
    "someone else bids that high.</p>",
    // The main screen.
    "<h2>The main screen</h2>"
    "<p>Every auction is one row of the grid. The colours tell its state at a glance: winning, outbid, won, "
    "lost, a pending snipe.</p>"
    "<ul><li>Click a column's header to sort by it;</li>"
    "<li>double-click an auction, or press Enter or <b>Bid on auction(s)</b>, to open its page on eBay;</li>"
    "<li>press F2, or right-click and choose <b>Note</b>, to write notes on an auction;</li>"
    "<li>rest the mouse on a cell to see more in its tooltip;</li>"
    "<li>a bid group's <b>Win only</b> setting stops its snipes once that many of its auctions are won.</li>"
    "</ul>",
    // Additional information.
    "<h2>More information</h2>"
    "<p>Quorvane keeps dated backups of your auctions; <b>File &gt; Restore</b> brings an older list back.</p>"
    "<p>When something goes wrong, <b>Help &gt; Email Bug Report</b> packs the logs for our support.</p>"
    "<p><b>Tip:</b> a snipe is placed 15 seconds before the end unless you choose another time; change the "
    "default under <b>Tools &gt; Options &gt; General</b> (Default snipe time). A slow connection needs a "
    "few seconds more.</p>",
};

// One string of five numbered sections under a heading. The quotes around as is are escaped with
// backslashes, so the literal stays in one piece. The text is shown as HTML, like the guide pages.
const char* const kLicenseAgreementText =
    "<h2>Quorvane License Agreement</h2>"
    "<p>Please read this agreement carefully before using the software.</p>"
    "<h3>1. Grant of license</h3>"
    "<p>You may install and use the software on computers you own or control, for placing bids on your own "
    "behalf.</p>"
    "<h3>2. Your eBay account</h3>"
    "<p>You are responsible for every bid placed with your account, including those the software places at "
    "your instruction, and for following eBay's user agreement.</p>"
    "<h3>3. No warranty</h3>"
    "<p>The software is provided \"as is\". A bid can fail for reasons outside the software, such as a "
    "computer that is switched off, a lost connection or a change to eBay's pages.</p>"
    "<h3>4. Limitation of liability</h3>"
    "<p>In no event shall the authors be liable for any damages arising from the use of the software, "
    "including auctions lost or won.</p>"
    "<h3>5. Termination</h3>"
    "<p>This license ends when you stop using the software and delete every copy of it.</p>";
