// Greets a user
interface User {
  name: string;
  age: number;
}

function greet(user: User): string {
  return "Hello, " + user.name;
}

const u: User = { name: 'ann', age: 42 };
if (u.age > 18) console.log(greet(u));
