// Greets the user
function greet(name) {
  return "Hello, " + name;
}

const names = ['a', 'b'];
for (let i = 0; i < names.length; i++) {
  if (names[i]) console.log(greet(names[i]));
}
