// The browser button: the toolbar button and the page menu's "Quorvane" hand
// the address of the page being viewed to Quorvane through its
// native-messaging host, which takes eBay item and list pages only.
"use strict";

const HOST = "com.quorvane.application";
const MENU_ID = "quorvane";
const api = globalThis.browser ?? globalThis.chrome;

// Shows the answer on the button: "OK", or "!" with the reason in its tool tip.
function showResult(tabId, ok, text) {
  api.action.setBadgeText({ tabId, text: ok ? "OK" : "!" });
  api.action.setTitle({ tabId, title: ok ? "Added to Quorvane" : "Not added to Quorvane: " + text });
}

async function handOver(tab) {
  if (!tab || typeof tab.url !== "string" || tab.url === "") {
    return;
  }
  try {
    const answer = await api.runtime.sendNativeMessage(HOST, { url: tab.url });
    if (answer && answer.ok === true) {
      showResult(tab.id, true, "");
    } else {
      showResult(tab.id, false, (answer && answer.error) || "no answer");
    }
  } catch (error) {
    showResult(tab.id, false, String(error && error.message ? error.message : error));
  }
}

api.runtime.onInstalled.addListener(() => {
  api.contextMenus.removeAll(() => {
    api.contextMenus.create({ id: MENU_ID, title: "Quorvane", contexts: ["page"] });
  });
});

api.action.onClicked.addListener((tab) => handOver(tab));

api.contextMenus.onClicked.addListener((info, tab) => {
  if (info.menuItemId === MENU_ID) {
    handOver(tab ? { id: tab.id, url: info.pageUrl || tab.url } : { url: info.pageUrl });
  }
});
