// Small helpers over the page's elements.

function _elById(id) {
  return document.getElementById(id);
}
